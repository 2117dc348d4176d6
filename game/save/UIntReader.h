#pragma once
#include <cstdint>

#include "game/save/BinaryReader.h"
#include "game/save/IByteReader.h"

/// Reads a 32-bit unsigned integer (4 bytes, little-endian); 0 when fewer bytes are left.
class UIntReader final : public IByteReader<std::uint32_t> {
  public:
    explicit UIntReader(BinaryReader& input) : _input(input) {}
    std::uint32_t Read() override;
    bool IsAbleToRead() const override;

  private:
    BinaryReader& _input;
};
