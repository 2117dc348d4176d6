#pragma once
#include <cstdint>
#include <string>
#include <vector>

/// File access of the save store, so that the store can be pointed at another file system (or at
/// memory, in tests). Failures are reported by throwing; the store's writer catches them and retries.
class IFileInterface {
  public:
    virtual ~IFileInterface() = default;
    /// Replaces the whole content of the file with `bytes`, creating the file if needed.
    virtual void WriteBytes(const std::string& filePath, const std::vector<std::uint8_t>& bytes) = 0;
    /// All bytes of the file; an empty array when the file does not exist.
    virtual std::vector<std::uint8_t> ReadBytes(const std::string& filePath) = 0;
};
