/*
 * Turns four input bytes into a signed integer: FF FF FF FF gives -1.
 */
#include "game/save/IntReader.h"

bool IntReader::IsAbleToRead() const {
    return _input.Remaining() >= 4;
}

std::int32_t IntReader::Read() {
    if (!IsAbleToRead())
        return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(_input.ReadUnsigned(4)));
}
