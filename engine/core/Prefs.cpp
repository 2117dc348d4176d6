#include "engine/core/Prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"

namespace engine {
namespace {

using Value = std::variant<int, float, std::string>;

struct Store {
    std::string dir;
    bool loaded = false;
    std::map<std::string, Value> values;
};
Store& S() {
    static Store s;
    return s;
}

void Load() {
    Store& s = S();
    if (s.loaded)
        return;
    s.loaded = true;
    s.values.clear();
    if (s.dir.empty())
        s.dir = UserDataDirectory();
    std::string path = Prefs::FilePath();
    std::string text;
    if (!ReadTextFile(path, text))
        return;  // no file yet: empty store
    try {
        auto doc = nlohmann::json::parse(text);
        if (!doc.is_object())
            throw std::runtime_error("not an object");
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            const auto& v = it.value();
            if (!v.is_object() || !v.contains("t") || !v.contains("v"))
                throw std::runtime_error("bad entry");
            std::string t = v["t"].get<std::string>();
            if (t == "i")
                s.values[it.key()] = v["v"].get<int>();
            else if (t == "f")
                s.values[it.key()] = v["v"].get<float>();
            else if (t == "s")
                s.values[it.key()] = v["v"].get<std::string>();
            else
                throw std::runtime_error("bad entry type");
        }
    } catch (const std::exception& e) {
        s.values.clear();
        std::string keep = path + ".damaged";
        std::error_code ec;
        std::filesystem::rename(path, keep, ec);
        Log::Warning("preference file " + path + " is damaged (" + e.what() +
                     "); starting empty, the damaged copy is " + (ec ? std::string("left in place") : keep));
    }
}

void Save() {
    Store& s = S();
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [k, v] : s.values) {
        if (auto* i = std::get_if<int>(&v))
            doc[k] = {{"t", "i"}, {"v", *i}};
        else if (auto* f = std::get_if<float>(&v))
            doc[k] = {{"t", "f"}, {"v", *f}};
        else
            doc[k] = {{"t", "s"}, {"v", std::get<std::string>(v)}};
    }
    std::error_code ec;
    std::filesystem::create_directories(s.dir, ec);
    if (!WriteFileAtomically(Prefs::FilePath(), doc.dump(1)))
        Log::Error("cannot write the preference file " + Prefs::FilePath());
}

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

std::string UserDataDirectory() {
    namespace fs = std::filesystem;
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
    std::string tmp = path + ".tmp" + std::to_string(getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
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
void Prefs::DeleteKey(const std::string& key) {
    Load();
    if (S().values.erase(key))
        Save();
}
void Prefs::DeleteAll() {
    Load();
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
    return (std::filesystem::path(Directory()) / "prefs.json").string();
}
void Prefs::Reload() {
    S().loaded = false;
}

}  // namespace engine
