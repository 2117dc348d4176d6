/*
 * Assembles numbers from bytes and advances the cursor; bounds are only asserted, so callers must
 * test Remaining first.
 */
#include "game/save/BinaryReader.h"

#include <cassert>

std::uint64_t BinaryReader::ReadUnsigned(std::size_t width) {
    assert(width >= 1 && width <= 8 && width <= Remaining());
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        // Widened before the shift, so high bytes aren't lost: 0x34, 0x12 gives 0x34 | 0x1200 =
        // 0x1234.
        value |= static_cast<std::uint64_t>(_bytes[_position + i]) << (8 * i);
    }
    _position += width;
    return value;
}

void BinaryReader::Skip(std::size_t count) {
    assert(count <= Remaining());
    _position += count;
}
