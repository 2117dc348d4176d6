/*
 * Takes four bytes from the shared BinaryReader, or returns 0 without consuming what remains.
 */
#include "game/save/UIntReader.h"

bool UIntReader::IsAbleToRead() const {
    return _input.Remaining() >= 4;
}

std::uint32_t UIntReader::Read() {
    if (!IsAbleToRead())
        return 0;
    return static_cast<std::uint32_t>(_input.ReadUnsigned(4));
}
