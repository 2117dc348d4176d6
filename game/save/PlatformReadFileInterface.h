#pragma once
#include "game/save/IFileInterface.h"

/// The save store's file access on the platform's file system.
///
/// A write never leaves a half-written file behind: the bytes go to a temporary file in the same
/// directory (named after the process and the writing thread, so that two writers on one file,
/// in one process or two, never share it), are flushed to the disk, and the temporary file is then renamed
/// over the old one, so a crash, a kill or a full disk leaves either the old or the new content. A file
/// without write permission is refused (and left as it is) rather than replaced.
class PlatformReadFileInterface final : public IFileInterface {
  public:
    /// Throws std::system_error on failure, leaving the old file untouched.
    void WriteBytes(const std::string& filePath, const std::vector<std::uint8_t>& bytes) override;
    /// Empty when the file does not exist; throws std::system_error when it exists but cannot be read.
    std::vector<std::uint8_t> ReadBytes(const std::string& filePath) override;

    /// Where a write from the calling thread stages its bytes before the rename:
    /// "<file>.tmp.<process>.<thread>".
    static std::string TemporaryPath(const std::string& filePath);
};
