#pragma once

/// Reads one value of a kind from a binary input. A value is read only when all of its bytes are
/// present: otherwise `Read` returns the kind's empty value (0, or the empty text) and consumes nothing.
template <class T>
class IByteReader {
  public:
    virtual ~IByteReader() = default;
    virtual T Read() = 0;
    /// True when the input holds at least the bytes a value of this kind needs to start.
    virtual bool IsAbleToRead() const = 0;
};
