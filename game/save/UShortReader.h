#pragma once
#include <cstdint>

#include "game/save/BinaryReader.h"
#include "game/save/IByteReader.h"

/// Reads a 16-bit unsigned integer (2 bytes, little-endian); 0 when fewer bytes are left.
class UShortReader final : public IByteReader<std::uint16_t> {
  public:
    explicit UShortReader(BinaryReader& input) : _input(input) {}
    std::uint16_t Read() override;
    bool IsAbleToRead() const override;

  private:
    BinaryReader& _input;
};
