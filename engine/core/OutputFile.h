#pragma once
// Where a tool's report, table, chart or screenshot goes. A regular file (or a new one) is replaced
// atomically, so a reader never sees half of it; anything else the user names (a terminal, /dev/null,
// a pipe, "-") is written straight, because renaming a temporary file over a device or a link would
// replace the device or the link itself.
#include <string>

namespace engine {

/// Writes `content` to `path`: "-" is standard output; a symlink is followed to its target (which is
/// then treated like any other path); a character device, FIFO or socket is opened and written as
/// it is; a directory is refused; a regular file or a name that does not exist yet is written by
/// WriteFileAtomically. False on failure, with the reason in `why`.
bool WriteOutputFile(const std::string& path, const std::string& content, std::string& why);

}  // namespace engine
