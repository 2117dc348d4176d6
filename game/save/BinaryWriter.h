#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

/// Builds a save file in memory: little-endian numbers and length-prefixed texts in a zero-filled
/// buffer that starts at 256 bytes and doubles whenever the next write would not fit. The whole
/// buffer is the file, so its length is always 256 times a power of two.
class BinaryWriter {
  public:
    static constexpr std::size_t InitialSize = 256;

    BinaryWriter() : _buffer(InitialSize, 0) {}
    /// Starts at the size that `expectedBytes` will need, so that a writer which knows its total
    /// does not copy the buffer while growing; the result is the same as growing.
    explicit BinaryWriter(std::size_t expectedBytes) : _buffer(SizeFor(expectedBytes), 0) {}

    /// The buffer size that holds `bytes`: 256 times the smallest power of two that is enough.
    static std::size_t SizeFor(std::size_t bytes);
    /// Bytes of a text as WriteText writes it.
    static std::size_t TextSize(std::string_view utf8);

    void WriteUnsigned(std::uint64_t value, std::size_t width) {
        if (width > _buffer.size() - _position)
            Grow(width);
        for (std::size_t i = 0; i < width; ++i) {
            _buffer[_position + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
        _position += width;
    }
    /// The length in bytes as a 7-bit variable-length number (low group first, top bit set when
    /// another byte follows), then the bytes as they are.
    void WriteText(std::string_view utf8);

    /// Bytes written so far (the buffer beyond them is zero).
    std::size_t Position() const { return _position; }
    /// The whole buffer, trailing zeros included; the writer is empty afterwards.
    std::vector<std::uint8_t> TakeBuffer();

  private:
    // Doubles the buffer until `count` more bytes fit.
    void Grow(std::size_t count);

    std::vector<std::uint8_t> _buffer;
    std::size_t _position = 0;
};
