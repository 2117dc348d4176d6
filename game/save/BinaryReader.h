#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

/// A cursor over little-endian bytes. It never reads past the end: callers ask `Remaining` first, and
/// the value readers built on it turn a short input into empty values.
class BinaryReader {
  public:
    explicit BinaryReader(std::span<const std::uint8_t> bytes) : _bytes(bytes) {}

    std::size_t Remaining() const { return _bytes.size() - _position; }
    /// The bytes not yet consumed.
    std::span<const std::uint8_t> Rest() const { return _bytes.subspan(_position); }
    /// An unsigned little-endian number of `width` bytes (1 to 8); needs `Remaining() >= width`.
    std::uint64_t ReadUnsigned(std::size_t width);
    /// Consumes `count` bytes; needs `Remaining() >= count`.
    void Skip(std::size_t count);

  private:
    std::span<const std::uint8_t> _bytes;
    std::size_t _position = 0;
};
