/*
 * Turns four input bytes into a float, narrowing first so bit_cast's sizes match.
 */
#include "game/save/FloatReader.h"

#include <bit>

bool FloatReader::IsAbleToRead() const {
    return _input.Remaining() >= 4;
}

float FloatReader::Read() {
    if (!IsAbleToRead())
        return 0;
    return std::bit_cast<float>(static_cast<std::uint32_t>(_input.ReadUnsigned(4)));
}
