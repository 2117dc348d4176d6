/*
 * Takes two bytes from the shared BinaryReader; a single leftover byte gives 0 and stays unread.
 */
#include "game/save/UShortReader.h"

bool UShortReader::IsAbleToRead() const {
    return _input.Remaining() >= 2;
}

std::uint16_t UShortReader::Read() {
    if (!IsAbleToRead())
        return 0;
    return static_cast<std::uint16_t>(_input.ReadUnsigned(2));
}
