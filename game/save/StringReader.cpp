/*
 * Decodes a length-prefixed text from the shared BinaryReader, working on a view of the remaining
 * bytes so that input is consumed only on success.
 */
#include "game/save/StringReader.h"

#include <cstdint>

bool StringReader::IsAbleToRead() const {
    return _input.Remaining() >= 1;
}

std::string StringReader::Read() {
    const auto rest = _input.Rest();
    std::uint64_t length = 0;
    std::size_t prefix = 0;
    for (;;) {
        if (prefix == MaxPrefixBytes || prefix == rest.size())
            return {};
        const std::uint8_t group = rest[prefix];
        // The lowest seven bits come first: bytes AC 02 give 0x2C + (2 << 7) = 300.
        length |= static_cast<std::uint64_t>(group & 0x7F) << (7 * prefix);
        ++prefix;
        if ((group & 0x80) == 0)
            break;
    }
    // Subtracting avoids adding to an untrusted length; prefix never exceeds rest.size() here.
    if (length > rest.size() - prefix)
        return {};
    std::string text(reinterpret_cast<const char*>(rest.data() + prefix), static_cast<std::size_t>(length));
    _input.Skip(prefix + static_cast<std::size_t>(length));
    return text;
}
