#pragma once
#include <cstdint>

#include "game/save/BinaryReader.h"
#include "game/save/IByteReader.h"

/// Reads a 32-bit IEEE 754 float (4 bytes, little-endian); 0 when fewer bytes are left.
class FloatReader final : public IByteReader<float> {
  public:
    explicit FloatReader(BinaryReader& input) : _input(input) {}
    float Read() override;
    bool IsAbleToRead() const override;

  private:
    BinaryReader& _input;
};
