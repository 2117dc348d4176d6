#include "engine/core/Prefs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct Store {
    std::string dir;
    bool loaded = false;
    bool readOnly = false;
    // Read-only because another running copy holds the folder (not because the file is unreadable):
    // this copy takes the store over once that copy has ended.
    bool lockedOut = false;
    // What this copy changed while locked out (no value: deleted), laid over the other copy's
    // file when taking over, so that neither copy's writes are lost to stale values.
    std::map<std::string, std::optional<PrefValue>> changed;
    bool clearedAll = false;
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

enum class Lock { Held, HeldByAnotherCopy, Unusable };

/// Holds the store's directory for this process (an advisory lock on prefs.lock beside the file,
/// released by the system when the process ends, however it ends).
Lock LockDirectory(Store& s) {
    if (s.lockFd >= 0 && s.lockedDir == s.dir)
        return Lock::Held;
    if (s.lockFd >= 0)
        ::close(s.lockFd);
    s.lockFd = -1;
    s.lockedDir.clear();
    std::error_code ec;
    fs::create_directories(s.dir, ec);
    const std::string lockPath = (fs::path(s.dir) / "prefs.lock").string();
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        // Something that is not a file in the lock's place (a folder, a link) would turn locking
        // off for every copy: refuse to write rather than race another copy.
        struct stat st {};
        if (::lstat(lockPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            Log::Warning(lockPath +
                         " is not a file, so the preferences cannot be locked; this copy "
                         "reads them but keeps its own changes in memory only");
            return Lock::Unusable;
        }
        return Lock::Held;  // a folder without write access: writes fail and say so on their own
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        // A file system without locks: write unlocked, as a single copy would.
        return busy ? Lock::HeldByAnotherCopy : Lock::Held;
    }
    s.lockFd = fd;
    s.lockedDir = s.dir;
    return Lock::Held;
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
    s.loaded = true;
    s.values.clear();
    if (s.dir.empty())
        s.dir = UserDataDirectory();
    s.changed.clear();
    s.clearedAll = false;
    s.lockedOut = false;
    const Lock lock = LockDirectory(s);
    const bool locked = lock == Lock::Held;
    s.readOnly = !locked;
    const std::string path = Prefs::FilePath();
    if (lock == Lock::HeldByAnotherCopy) {
        s.lockedOut = true;
        Log::Warning("another running copy of the game holds the preferences in " + s.dir +
                     "; this copy reads them, keeps its own changes in memory and saves them once "
                     "that copy has ended");
    } else if (locked) {
        RemoveStaleTemporaries(path);
    }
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
    if (!ParsePrefsText(text, s.values, problems)) {
        s.values.clear();
        const std::string keep = s.readOnly ? std::string() : KeepDamagedCopy(path, true);
        Log::Warning("preference file " + path + " is damaged (" + problems.front() +
                     "); starting empty, the damaged copy is " + (keep.empty() ? "left in place" : keep));
        return;
    }
    if (problems.empty())
        return;
    const std::string keep = s.readOnly ? std::string() : KeepDamagedCopy(path, false);
    for (const auto& p : problems)
        Log::Warning("preference file " + path + ": dropped " + p);
    Log::Warning("preference file " + path + ": kept " + std::to_string(s.values.size()) +
                 " entries; the file as it was is " + (keep.empty() ? "left in place" : keep));
}

/// Called before a write while another copy held the store: when that copy has ended, reads
/// what it left and lays this copy's own changes over it. False while the other copy runs on.
bool TakeOver(Store& s) {
    if (LockDirectory(s) != Lock::Held)
        return false;
    std::map<std::string, PrefValue> onDisk;
    std::string text, why;
    std::vector<std::string> problems;
    std::error_code ec;
    if (fs::exists(Prefs::FilePath(), ec) &&
        !(ReadTextFile(Prefs::FilePath(), text, &why) && ParsePrefsText(text, onDisk, problems))) {
        // What the other copy left cannot be read: keep it untouched rather than overwrite it.
        Log::Warning("the other copy of the game has ended, but " + Prefs::FilePath() +
                     " cannot be read; this copy goes on keeping its changes in memory");
        ::close(s.lockFd);
        s.lockFd = -1;
        s.lockedDir.clear();
        return false;
    }
    if (s.clearedAll)
        onDisk.clear();
    for (auto& [key, value] : s.changed) {
        if (value)
            onDisk[key] = *value;
        else
            onDisk.erase(key);
    }
    s.values = std::move(onDisk);
    s.changed.clear();
    s.clearedAll = false;
    s.lockedOut = false;
    s.readOnly = false;
    RemoveStaleTemporaries(Prefs::FilePath());
    Log::Info("the other copy of the game has ended; this copy now saves the preferences");
    return true;
}

void Save() {
    Store& s = S();
    if (s.lockedOut && !TakeOver(s))
        return;
    if (s.readOnly)
        return;  // said once, when the store was read
    std::error_code ec;
    fs::create_directories(s.dir, ec);
    if (!WriteFileAtomically(Prefs::FilePath(), WritePrefsText(s.values)))
        Log::Error("cannot write the preference file " + Prefs::FilePath() + ": " + std::strerror(errno));
}

void Set(const std::string& key, PrefValue value) {
    Load();
    if (S().lockedOut)
        S().changed[key] = value;
    S().values[key] = std::move(value);
    Save();
}

// A byte that is no UTF-8 inside a text would make the parser refuse the whole file. Each one
// becomes the escape of a NUL, which the parser accepts inside a text and no entry the game writes
// holds, so that only the entry it stands in is dropped. (Outside a text the escape is still a
// syntax error, and such a file is damaged as a whole, as before.)
constexpr char kBadByteMark = '\0';

std::string MarkBadUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k)
            ok = (p[i + k] & 0xC0) == 0x80;
        if (ok && len > 1) {
            // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8 either.
            std::uint32_t cp = c & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (p[i + k] & 0x3F);
            static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= kLeast[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (!ok) {
            out += "\\u0000";
            ++i;
            continue;
        }
        out.append(text, i, len);
        i += len;
    }
    return out;
}

bool HasMark(const std::string& s) {
    return s.find(kBadByteMark) != std::string::npos;
}
bool HasMark(const nlohmann::json& j) {
    if (j.is_string())
        return HasMark(j.get_ref<const std::string&>());
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (HasMark(it.key()) || HasMark(it.value()))
                return true;
    } else if (j.is_array()) {
        for (const auto& e : j)
            if (HasMark(e))
                return true;
    }
    return false;
}
std::string Unmarked(std::string s) {
    for (char& c : s)
        if (c == kBadByteMark)
            c = '?';
    return s;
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

bool ParsePrefsText(const std::string& text, std::map<std::string, PrefValue>& out,
                    std::vector<std::string>& problems) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(MarkBadUtf8(text));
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
        if (HasMark(it.key()) || HasMark(it.value()))
            problems.push_back("entry '" + Unmarked(it.key()) + "': holds bytes that are no UTF-8");
        else if (ReadEntry(it.value(), v, why))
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

void Prefs::SetInt(const std::string& key, int value) {
    Set(key, value);
}
void Prefs::SetFloat(const std::string& key, float value) {
    Set(key, value);
}
void Prefs::SetString(const std::string& key, const std::string& value) {
    Set(key, value);
}
bool Prefs::HasKey(const std::string& key) {
    Load();
    return S().values.count(key) != 0;
}
void Prefs::DeleteKey(const std::string& key) {
    Load();
    if (S().lockedOut)
        S().changed[key] = std::nullopt;
    if (S().values.erase(key))
        Save();
}
void Prefs::DeleteAll() {
    Load();
    if (S().lockedOut) {
        S().changed.clear();
        S().clearedAll = true;
    }
    S().values.clear();
    Save();
}
void Prefs::SetDirectory(const std::string& dir) {
    S().dir = dir;
    S().loaded = false;
}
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
bool Prefs::ReadOnly() {
    Load();
    return S().readOnly;
}

}  // namespace engine
