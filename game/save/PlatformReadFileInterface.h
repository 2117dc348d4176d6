#pragma once
#include <cstddef>

#include "game/save/IFileInterface.h"

/// The save store's file access on the platform's file system.
///
/// A write never leaves a half-written file behind: the bytes go to a temporary file in the same
/// directory (named after the process and the writing thread, so that two writers on one file,
/// in one process or two, never share it), are flushed to the disk, and the temporary file is then renamed
/// over the old one, so a crash, a kill or a full disk leaves either the old or the new content. A file
/// without write permission is refused (and left as it is) rather than replaced.
///
/// A writer holds a lock on its temporary file until the rename; a temporary file that nobody holds
/// and that is older than a few seconds is a killed writer's, and reading the store removes it. A file in the
/// store's place that is not a regular file (a FIFO, a device) or is larger than MaxFileBytes is refused
/// without being read.
class PlatformReadFileInterface final : public IFileInterface {
  public:
    /// Largest store file read: the store holds at most 7 * 65,535 entries of a few bytes, so a real
    /// file is far smaller; a larger one is damage or hostile, and is not read into memory.
    static constexpr std::size_t MaxFileBytes = std::size_t{16} << 20;

    /// Throws std::system_error on failure, leaving the old file untouched.
    void WriteBytes(const std::string& filePath, const std::vector<std::uint8_t>& bytes) override;
    /// Empty when the file does not exist; throws std::system_error when it exists but cannot be read.
    std::vector<std::uint8_t> ReadBytes(const std::string& filePath) override;

    /// Where a write from the calling thread stages its bytes before the rename:
    /// "<file>.tmp.<process>.<thread>".
    static std::string TemporaryPath(const std::string& filePath);
    /// Removes the temporary files of `filePath` that no live writer holds.
    static void RemoveStaleTemporaries(const std::string& filePath);
};
