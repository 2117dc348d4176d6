#pragma once
#include <cstdint>

#include "game/save/BinaryReader.h"
#include "game/save/IByteReader.h"

/// Reads a 64-bit unsigned integer (8 bytes, little-endian); 0 when fewer bytes are left.
class ULongReader final : public IByteReader<std::uint64_t> {
  public:
    explicit ULongReader(BinaryReader& input) : _input(input) {}
    std::uint64_t Read() override;
    bool IsAbleToRead() const override;

  private:
    BinaryReader& _input;
};
