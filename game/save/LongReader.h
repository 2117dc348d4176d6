#pragma once
#include <cstdint>

#include "game/save/BinaryReader.h"
#include "game/save/IByteReader.h"

/// Reads a 64-bit signed integer (8 bytes, little-endian); 0 when fewer bytes are left.
class LongReader final : public IByteReader<std::int64_t> {
  public:
    explicit LongReader(BinaryReader& input) : _input(input) {}
    std::int64_t Read() override;
    bool IsAbleToRead() const override;

  private:
    BinaryReader& _input;
};
