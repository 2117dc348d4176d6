#include "engine/core/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/core/Prefs.h"

namespace engine {
namespace {

bool WriteAll(int fd, const std::string& content) {
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteStraight(const std::string& path, const std::string& content, std::string& why) {
    // No O_CREAT: the thing exists and is not ours to make; no O_TRUNC either, which a FIFO or a
    // device ignores anyway and which must not reach a file swapped in behind our back.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    const bool ok = WriteAll(fd, content);
    const int e = errno;
    ::close(fd);
    if (!ok)
        why = std::strerror(e);
    return ok;
}

}  // namespace

bool WriteOutputFile(const std::string& path, const std::string& content, std::string& why) {
    namespace fs = std::filesystem;
    if (path.empty()) {
        why = "no file name";
        return false;
    }
    if (path == "-") {
        if (!WriteAll(STDOUT_FILENO, content)) {
            why = std::strerror(errno);
            return false;
        }
        return true;
    }
    // Replace what a link points at, never the link, even when its target does not exist yet
    // (fs::weakly_canonical would keep a dangling link's own name). Bounded like the kernel's own
    // walk, so a loop of links ends.
    std::string target = path;
    struct stat st {};
    for (int hops = 0; ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
        std::error_code ec;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec || hops >= 40) {
            why = ec ? "cannot follow the link: " + ec.message() : "too many levels of links";
            return false;
        }
        target = (next.is_absolute() ? next : fs::path(target).parent_path() / next).string();
    }
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            why = "it is a folder";
            return false;
        }
        if (!S_ISREG(st.st_mode))
            return WriteStraight(target, content, why);
    }
    if (!WriteFileAtomically(target, content)) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace engine
