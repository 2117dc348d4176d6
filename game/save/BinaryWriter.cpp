/*
 * Keeps a write cursor inside a zero-filled buffer: a write makes room first, stores its bytes,
 * then advances the cursor. TakeBuffer hands the buffer over and resets the writer for reuse.
 */
#include "game/save/BinaryWriter.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

std::size_t BinaryWriter::SizeFor(std::size_t bytes) {
    std::size_t size = InitialSize;
    // 300 gives 512; the second condition stops the doubling before size could overflow.
    while (size < bytes && size <= std::numeric_limits<std::size_t>::max() / 2)
        size *= 2;
    return size;
}

std::size_t BinaryWriter::TextSize(std::string_view utf8) {
    std::size_t prefix = 1;
    // One more prefix byte for each further 7 bits of length: 200 bytes of text need 2, so 202 in
    // total.
    for (std::uint64_t rest = utf8.size() >> 7; rest != 0; rest >>= 7)
        ++prefix;
    return prefix + utf8.size();
}

void BinaryWriter::Grow(std::size_t count) {
    std::size_t size = _buffer.size();
    // Subtracting avoids the overflow that adding count to _position could cause.
    if (count > _buffer.max_size() - _position)
        throw std::length_error("save file too large");
    while (size - _position < count)
        size *= 2;
    if (size != _buffer.size())
        _buffer.resize(size, 0);
}

void BinaryWriter::WriteText(std::string_view utf8) {
    std::uint64_t length = utf8.size();
    do {
        std::uint8_t group = length & 0x7F;
        length >>= 7;
        // A length of 200 is written as 0xC8, 0x01.
        if (length != 0)
            group |= 0x80;
        WriteUnsigned(group, 1);
    } while (length != 0);
    if (utf8.size() > _buffer.size() - _position)
        Grow(utf8.size());
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!utf8.empty())
        std::memcpy(_buffer.data() + _position, utf8.data(), utf8.size());
    _position += utf8.size();
}

std::vector<std::uint8_t> BinaryWriter::TakeBuffer() {
    // The replacement must not be empty: Grow doubles the current size and would loop forever from
    // zero.
    std::vector<std::uint8_t> out = std::exchange(_buffer, std::vector<std::uint8_t>(InitialSize, 0));
    _position = 0;
    return out;
}
