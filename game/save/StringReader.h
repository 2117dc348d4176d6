#pragma once
#include <string>

#include "game/save/BinaryReader.h"
#include "game/save/IByteReader.h"

/// Reads a text: its byte length as a 7-bit variable-length number (at most five bytes), then that
/// many bytes of UTF-8, kept as they are. A damaged prefix (longer than five bytes, or cut off by the
/// end) or a length that runs past the end reads as the empty text and consumes nothing.
class StringReader final : public IByteReader<std::string> {
  public:
    /// Longest length prefix: five groups of seven bits cover every 32-bit length.
    static constexpr int MaxPrefixBytes = 5;

    explicit StringReader(BinaryReader& input) : _input(input) {}
    std::string Read() override;
    bool IsAbleToRead() const override;

  private:
    BinaryReader& _input;
};
