/*
 * Keeps typed preference values in one in-memory map and mirrors them to a JSON file. Reads and
 * changes of values first go through Load, which on first access takes the directory lock, decides
 * whether this process may write, and fills the map. A change then calls Save, which turns the
 * whole map into text and hands it to WriteFileAtomically. SetDirectory and Reload only clear the
 * loaded flag, so the file work waits for the next access. The shared Store has no mutex, so calls
 * from several threads must not overlap.
 */
#include "engine/core/Prefs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct Store {
    std::string dir;
    bool loaded = false;
    bool readOnly = false;
    int lockFd = -1;
    // The directory lockFd belongs to. It can differ from dir between SetDirectory and the next
    // Load, when the old lock is still held.
    std::string lockedDir;
    std::map<std::string, PrefValue> values;
};
Store& S() {
    static Store s;
    return s;
}

/// Holds the store's directory for this process (an advisory lock on prefs.lock beside the file,
/// released by the system when the process ends, however it ends). False when another running
/// copy of the game holds it.
bool LockDirectory(Store& s) {
    // Reload must not lock again: flock ties a lock to one opening of the file, so a second
    // opening in this same process would clash with the first and look like another copy.
    if (s.lockFd >= 0 && s.lockedDir == s.dir)
        return true;
    // Closing the descriptor drops the lock on the directory used before.
    if (s.lockFd >= 0)
        ::close(s.lockFd);
    s.lockFd = -1;
    s.lockedDir.clear();
    std::error_code ec;
    fs::create_directories(s.dir, ec);
    const std::string lockPath = (fs::path(s.dir) / "prefs.lock").string();
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor, which would hold
    // the lock after this process ends.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return true;  // a folder without write access: writes fail and say so on their own
    // LOCK_NB makes the call return at once instead of waiting for the other copy to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return errno != EWOULDBLOCK;
    }
    // The descriptor stays open on purpose, since the lock lasts only as long as it does.
    s.lockFd = fd;
    s.lockedDir = s.dir;
    return true;
}

/// A free name for a damaged copy: prefs.json.damaged, then prefs.json.damaged.2, .3, ...
std::string DamagedCopyPath(const std::string& path) {
    std::string candidate = path + ".damaged";
    // With .damaged and .damaged.2 present, n = 2 tries .damaged.2, then n = 3 gives .damaged.3,
    // which is free and ends the loop.
    for (int n = 2; fs::exists(candidate) && n < 100000; ++n)
        candidate = path + ".damaged." + std::to_string(n);
    return candidate;
}

/// Keeps a copy of a damaged file under a name no earlier copy has; moves the file when it is of
/// no further use, copies it otherwise. The name kept, or an empty text when that failed.
std::string KeepDamagedCopy(const std::string& path, bool move) {
    const std::string keep = DamagedCopyPath(path);
    std::error_code ec;
    if (move)
        fs::rename(path, keep, ec);
    else
        fs::copy_file(path, keep, ec);
    return ec ? std::string() : keep;
}

/// Temporary files of writers that died between writing and renaming. Only called while this
/// process holds the directory, so no other writer can be using one.
void RemoveStaleTemporaries(const std::string& path) {
    const fs::path p(path);
    // Matches the names WriteFileAtomically builds, such as prefs.json.tmp1234.0, but not
    // prefs.json, prefs.lock or the damaged copies.
    const std::string prefix = p.filename().string() + ".tmp";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(p.parent_path(), ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            fs::remove(e.path(), ec);
}

// Sets out only on success and why only on failure. The tag in "t" decides the type, so {"t": "f",
// "v": 2} reads as the float 2 and not as an int.
bool ReadEntry(const nlohmann::json& v, PrefValue& out, std::string& why) {
    if (!v.is_object() || !v.contains("t") || !v.contains("v") || !v["t"].is_string()) {
        why = "not an entry of the form {\"t\": type, \"v\": value}";
        return false;
    }
    const std::string t = v["t"].get<std::string>();
    const nlohmann::json& x = v["v"];
    if (t == "i") {
        // The parser stores non-negative integers as unsigned and negative ones as signed, so each
        // kind has its own range check. 2147483648 fails this one, is kept out of the next, and
        // ends as out of range.
        if (x.is_number_unsigned() && x.get<std::uint64_t>() <= std::numeric_limits<int>::max()) {
            out = static_cast<int>(x.get<std::uint64_t>());
            return true;
        }
        if (x.is_number_integer() && !x.is_number_unsigned() && std::in_range<int>(x.get<std::int64_t>())) {
            out = static_cast<int>(x.get<std::int64_t>());
            return true;
        }
        why = x.is_number() ? "integer out of range" : "expected an integer";
        return false;
    }
    if (t == "f") {
        if (x.is_number()) {
            const double d = x.get<double>();
            // Checked while still a double, because narrowing a value beyond the float range is
            // undefined. 1e39 is refused here.
            if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) {
                out = static_cast<float>(d);
                return true;
            }
            why = "number out of the range of a float";
            return false;
        }
        // Values a JSON number cannot hold are stored as these texts.
        if (x.is_string()) {
            const std::string n = x.get<std::string>();
            if (n == "nan")
                return out = std::numeric_limits<float>::quiet_NaN(), true;
            if (n == "inf")
                return out = std::numeric_limits<float>::infinity(), true;
            if (n == "-inf")
                return out = -std::numeric_limits<float>::infinity(), true;
        }
        why = "expected a number";
        return false;
    }
    if (t == "s") {
        if (x.is_string()) {
            out = x.get<std::string>();
            return true;
        }
        why = "expected a text";
        return false;
    }
    why = "unknown entry type '" + t + "'";
    return false;
}

void Load() {
    Store& s = S();
    if (s.loaded)
        return;
    // Set before the file is touched, so a missing or unreadable file is not tried again on each
    // access.
    s.loaded = true;
    s.values.clear();
    if (s.dir.empty())
        s.dir = UserDataDirectory();
    // The lock comes before the cleanup and the read, since a running copy may own one of the
    // temporary files.
    s.readOnly = !LockDirectory(s);
    const std::string path = Prefs::FilePath();
    if (s.readOnly)
        Log::Warning("another running copy of the game holds the preferences in " + s.dir +
                     "; this copy reads them but keeps its own changes in memory only");
    else
        RemoveStaleTemporaries(path);
    std::string text, why;
    std::error_code ec;
    if (!fs::exists(path, ec))
        return;  // no file yet: empty store
    if (!ReadTextFile(path, text, &why)) {
        // Overwriting what cannot be read would lose it: keep it and write nothing this run.
        s.readOnly = true;
        Log::Warning("cannot read the preference file " + path + " (" + why +
                     "); starting empty and leaving the file as it is");
        return;
    }
    std::vector<std::string> problems;
    // A false result always comes with a line in problems, so front() is valid below.
    if (!ParsePrefsText(text, s.values, problems)) {
        s.values.clear();
        // Nothing in the file was usable, so it is moved away and the next Save starts a new one.
        // A read-only copy must not move a file that is not its own.
        const std::string keep = s.readOnly ? std::string() : KeepDamagedCopy(path, true);
        Log::Warning("preference file " + path + " is damaged (" + problems.front() +
                     "); starting empty, the damaged copy is " + (keep.empty() ? "left in place" : keep));
        return;
    }
    if (problems.empty())
        return;
    // Copied, not moved: the original still holds the good entries until the next Save replaces it
    // without the dropped ones.
    const std::string keep = s.readOnly ? std::string() : KeepDamagedCopy(path, false);
    for (const auto& p : problems)
        Log::Warning("preference file " + path + ": dropped " + p);
    Log::Warning("preference file " + path + ": kept " + std::to_string(s.values.size()) +
                 " entries; the file as it was is " + (keep.empty() ? "left in place" : keep));
}

// Rewrites the whole file from the map. After a failed write the map keeps the change, so the next
// successful Save includes it.
void Save() {
    Store& s = S();
    if (s.readOnly)
        return;  // said once, when the store was read
    std::error_code ec;
    fs::create_directories(s.dir, ec);
    if (!WriteFileAtomically(Prefs::FilePath(), WritePrefsText(s.values)))
        Log::Error("cannot write the preference file " + Prefs::FilePath() + ": " + std::strerror(errno));
}

// The stored type must match exactly. An int 5 read through GetFloat gives the default, with no
// conversion.
template <class T>
T GetAs(const std::string& key, T def) {
    Load();
    auto it = S().values.find(key);
    if (it == S().values.end())
        return def;
    if (auto* v = std::get_if<T>(&it->second))
        return *v;
    return def;
}

}  // namespace

// Entries are added to out without clearing it, so Load passes an emptied map. True can still come
// with problems, one for each dropped entry.
bool ParsePrefsText(const std::string& text, std::map<std::string, PrefValue>& out,
                    std::vector<std::string>& problems) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        problems.push_back(std::string("not JSON: ") + e.what());
        return false;
    }
    if (!doc.is_object()) {
        problems.push_back("not an object of entries");
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        PrefValue v;
        std::string why;
        if (ReadEntry(it.value(), v, why))
            out[it.key()] = std::move(v);
        else
            problems.push_back("entry '" + it.key() + "': " + why);
    }
    return true;
}

std::string WritePrefsText(const std::map<std::string, PrefValue>& values) {
    // Starting from an object makes an empty map come out as {}. A default json value would be
    // written as null, which ParsePrefsText refuses.
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [k, v] : values) {
        if (auto* i = std::get_if<int>(&v)) {
            doc[k] = {{"t", "i"}, {"v", *i}};
        } else if (auto* f = std::get_if<float>(&v)) {
            // The library writes NaN and infinities as null, which ReadEntry would drop, so they
            // go out as texts.
            if (std::isnan(*f))
                doc[k] = {{"t", "f"}, {"v", "nan"}};
            else if (std::isinf(*f))
                doc[k] = {{"t", "f"}, {"v", *f > 0 ? "inf" : "-inf"}};
            else
                doc[k] = {{"t", "f"}, {"v", *f}};
        } else {
            doc[k] = {{"t", "s"}, {"v", std::get<std::string>(v)}};
        }
    }
    // Bytes that are no UTF-8 (a text from outside) become U+FFFD rather than stopping the write.
    return doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A variable set to an empty text counts as unset, and a relative XDG_DATA_HOME is skipped.
// SWL_DATA_DIR is used as given, without a subfolder. The path is returned even when creating it
// fails.
std::string UserDataDirectory() {
    fs::path dir;
    if (const char* d = std::getenv("SWL_DATA_DIR"); d && *d)
        dir = d;
    else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && fs::path(x).is_absolute())
        dir = fs::path(x) / "swarmline";
    else if (const char* h = std::getenv("HOME"); h && *h)
        dir = fs::path(h) / ".local" / "share" / "swarmline";
    else
        dir = ".swarmline-data";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir.string();
}

bool WriteFileAtomically(const std::string& path, const std::string& content) {
    // Unique per process and per write, so that two writers never share a temporary file.
    static std::atomic<unsigned> serial{0};
    const std::string tmp = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(serial++);
    // O_EXCL fails on a name that already exists instead of writing into that file.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Removes the temporary file. unlink may change errno, so the cause of the failure is saved
    // around it for the caller.
    auto fail = [&] {
        const int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        return false;
    };
    const char* p = content.data();
    std::size_t left = content.size();
    // write may take fewer bytes than asked: if 60 of 100 go out, p moves on by 60 and the loop
    // repeats with 40 left.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            errno = e;
            return fail();
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a power cut could leave the final name on
    // incomplete content.
    if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return fail();
    }
    // A failed close skips the rename, so the old file stays in place.
    if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0)
        return fail();
    PersistUserData();
    return true;
}

int Prefs::GetInt(const std::string& key, int d) {
    return GetAs<int>(key, d);
}
float Prefs::GetFloat(const std::string& key, float d) {
    return GetAs<float>(key, d);
}
std::string Prefs::GetString(const std::string& key, const std::string& d) {
    return GetAs<std::string>(key, d);
}

// Load must run first. Otherwise Save would write a map without the file's other entries, and a
// later Load would clear the new value. Setting a key again replaces both its value and its type.
void Prefs::SetInt(const std::string& key, int value) {
    Load();
    S().values[key] = value;
    Save();
}
void Prefs::SetFloat(const std::string& key, float value) {
    Load();
    S().values[key] = value;
    Save();
}
void Prefs::SetString(const std::string& key, const std::string& value) {
    Load();
    S().values[key] = value;
    Save();
}
bool Prefs::HasKey(const std::string& key) {
    Load();
    return S().values.count(key) != 0;
}
// Removing an absent key writes nothing.
void Prefs::DeleteKey(const std::string& key) {
    Load();
    if (S().values.erase(key))
        Save();
}
// Load is needed although the values are thrown away, because it settles whether Save may write.
void Prefs::DeleteAll() {
    Load();
    S().values.clear();
    Save();
}
// The old values and lock stay until the next Load replaces them. An empty dir selects the default
// directory again.
void Prefs::SetDirectory(const std::string& dir) {
    S().dir = dir;
    S().loaded = false;
}
// Does not call Load, because Load itself needs the path through FilePath.
std::string Prefs::Directory() {
    if (S().dir.empty())
        S().dir = UserDataDirectory();
    return S().dir;
}
std::string Prefs::FilePath() {
    return (fs::path(Directory()) / "prefs.json").string();
}
void Prefs::Reload() {
    S().loaded = false;
}
// The flag is decided in Load, so asking may read the file and take the lock.
bool Prefs::ReadOnly() {
    Load();
    return S().readOnly;
}

}  // namespace engine
