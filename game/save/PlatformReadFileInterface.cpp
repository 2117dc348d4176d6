/*
 * Replaces and loads whole files with POSIX calls. A write resolves a symbolic link, checks that
 * the target may be replaced, fills a temporary file beside it, flushes that and renames it over
 * the target; the order of these steps is what keeps the old content intact until the new one is
 * complete. A load reads until the end of the file. Failing system calls are turned into
 * exceptions, and descriptors are closed by their owner object on the way out.
 */
#include "game/save/PlatformReadFileInterface.h"

#include "engine/core/Prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace {

// The error code is stored in the exception, so a close or unlink that runs while the stack
// unwinds cannot change what the caller sees.
[[noreturn]] void Fail(int error, const std::string& what, const std::string& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path);
}

// Closes on every path out, including the throwing ones.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    // Gives up ownership: the destructor then finds -1 and does not close the number again, which
    // another thread may already have been given for a different file.
    int Release() { return std::exchange(fd, -1); }
};

// A single write may take only part of the data. With 10 bytes of which 6 are taken, the next
// round starts at offset 6 and asks for 4. An empty array makes no call at all.
void WriteAll(int fd, const std::vector<std::uint8_t>& bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A signal arrived before anything was written, so the same range is tried again.
            if (errno == EINTR)
                continue;
            Fail(errno, "cannot write", path);
        }
        done += static_cast<std::size_t>(n);
    }
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can always be opened as
// a directory.
std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// A symbolic link is written through, so that the link stays and its target gets the new content.
std::string ResolveLink(const std::string& path) {
    struct stat st {};
    // A path that does not exist yet also ends here and is returned as it is, to be created later.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    // Given a null buffer, realpath allocates the result with malloc, hence the free deleter. A
    // link whose target is missing fails here.
    std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
    if (!real)
        Fail(errno, "cannot resolve", path);
    return real.get();
}

}  // namespace

std::string PlatformReadFileInterface::TemporaryPath(const std::string& filePath) {
    static std::atomic<unsigned> nextWriter{0};
    thread_local const unsigned writer = nextWriter++;
    return filePath + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(writer);
}

void PlatformReadFileInterface::WriteBytes(const std::string& filePath,
                                           const std::vector<std::uint8_t>& bytes) {
    if (filePath.empty())
        throw std::invalid_argument("save file path is empty");
    const std::string path = ResolveLink(filePath);

    mode_t mode = 0666;  // narrowed by the umask, as for any new file
    bool exists = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            Fail(EISDIR, "not a regular file:", path);
        // The write bits are checked as well as access(), which grants everything to root.
        if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)
            Fail(EACCES, "read-only file", path);
        mode = st.st_mode & 07777;
        exists = true;
    } else if (errno != ENOENT) {
        Fail(errno, "cannot inspect", path);
    }

    // Built from the resolved path, because rename works only within one file system.
    const std::string temporary = TemporaryPath(path);
    Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.fd < 0)
        Fail(errno, "cannot create", temporary);
    try {
        // The mode given to open is narrowed by the umask; fchmod applies the old file's bits
        // exactly.
        if (exists && ::fchmod(out.fd, mode) != 0)
            Fail(errno, "cannot set the mode of", temporary);
        WriteAll(out.fd, bytes, temporary);
        // Must come before the rename: otherwise a crash could leave the new name pointing at data
        // that never reached the disk.
        if (::fsync(out.fd) != 0)
            Fail(errno, "cannot flush", temporary);
        // Released first, so that a failing close is not repeated by the destructor.
        if (::close(out.Release()) != 0)
            Fail(errno, "cannot close", temporary);
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            Fail(errno, "cannot replace", path);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // The rename itself is durable only once the directory is flushed; the new content is complete
    // either way, so a failure here is not worth failing the write for.
    Descriptor dir(::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0)
        ::fsync(dir.fd);
    engine::PersistUserData();
}

std::vector<std::uint8_t> PlatformReadFileInterface::ReadBytes(const std::string& filePath) {
    std::vector<std::uint8_t> bytes;
    if (filePath.empty())
        return bytes;
    Descriptor in(::open(filePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) {
        if (errno == ENOENT)
            return bytes;
        Fail(errno, "cannot open", filePath);
    }
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        Fail(errno, "cannot inspect", filePath);
    // Opening a directory for reading succeeds, so the type is checked on the descriptor itself.
    if (!S_ISREG(st.st_mode))
        Fail(EISDIR, "not a regular file:", filePath);
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno, "cannot read", filePath);
        }
        // Only 0 marks the end; a short read just means another round.
        if (n == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}
