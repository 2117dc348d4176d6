/*
 * Turns eight input bytes into a double by copying the bits, not converting numerically.
 */
#include "game/save/DoubleReader.h"

#include <bit>

bool DoubleReader::IsAbleToRead() const {
    return _input.Remaining() >= 8;
}

double DoubleReader::Read() {
    if (!IsAbleToRead())
        return 0;
    return std::bit_cast<double>(_input.ReadUnsigned(8));
}
