#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "game/save/BinaryReader.h"
#include "game/save/IByteReader.h"

/// Reads one number of `sizeof(T)` bytes, little-endian; 0 when fewer bytes are left. The save format
/// stores every number at its own width, so the readers differ only in the width and in how the bits
/// become a value: integers take them as their two's-complement pattern, floats as their IEEE 754 bits.
template <class T>
class FixedWidthReader final : public IByteReader<T> {
    static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8),
                  "a fixed-width reader reads 2, 4 or 8 bytes");

  public:
    static constexpr std::size_t Width = sizeof(T);

    explicit FixedWidthReader(BinaryReader& input) : _input(input) {}

    T Read() override {
        if (!IsAbleToRead())
            return 0;
        // Narrowing through the unsigned type of the same width keeps the bit pattern, which is what
        // the writer stored (well defined for signed targets since C++20).
        const auto bits = static_cast<Bits>(_input.ReadUnsigned(Width));
        if constexpr (std::is_floating_point_v<T>)
            return std::bit_cast<T>(bits);
        else
            return static_cast<T>(bits);
    }

    bool IsAbleToRead() const override { return _input.Remaining() >= Width; }

  private:
    using Bits = std::conditional_t<Width == 2, std::uint16_t,
                                    std::conditional_t<Width == 4, std::uint32_t, std::uint64_t>>;

    BinaryReader& _input;
};
