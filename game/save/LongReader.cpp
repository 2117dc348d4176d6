/*
 * Turns eight input bytes into a signed integer: all bits set gives -1.
 */
#include "game/save/LongReader.h"

bool LongReader::IsAbleToRead() const {
    return _input.Remaining() >= 8;
}

std::int64_t LongReader::Read() {
    if (!IsAbleToRead())
        return 0;
    return static_cast<std::int64_t>(_input.ReadUnsigned(8));
}
