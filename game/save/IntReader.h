#pragma once
#include <cstdint>

#include "game/save/BinaryReader.h"
#include "game/save/IByteReader.h"

/// Reads a 32-bit signed integer (4 bytes, little-endian); 0 when fewer bytes are left.
class IntReader final : public IByteReader<std::int32_t> {
  public:
    explicit IntReader(BinaryReader& input) : _input(input) {}
    std::int32_t Read() override;
    bool IsAbleToRead() const override;

  private:
    BinaryReader& _input;
};
