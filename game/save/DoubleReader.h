#pragma once
#include <cstdint>

#include "game/save/BinaryReader.h"
#include "game/save/IByteReader.h"

/// Reads a 64-bit IEEE 754 double (8 bytes, little-endian); 0 when fewer bytes are left.
class DoubleReader final : public IByteReader<double> {
  public:
    explicit DoubleReader(BinaryReader& input) : _input(input) {}
    double Read() override;
    bool IsAbleToRead() const override;

  private:
    BinaryReader& _input;
};
