/*
 * Takes eight bytes from the shared BinaryReader, or returns 0 without consuming any.
 */
#include "game/save/ULongReader.h"

bool ULongReader::IsAbleToRead() const {
    return _input.Remaining() >= 8;
}

std::uint64_t ULongReader::Read() {
    if (!IsAbleToRead())
        return 0;
    return _input.ReadUnsigned(8);
}
