#include "engine/platform/ServiceSettings.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/SceneLoader.h"

namespace engine {

namespace {
std::map<std::string, std::string>& Overrides() {
    static std::map<std::string, std::string> m;
    return m;
}
}  // namespace

std::string ServiceSettings::EnvironmentName(const std::string& key) {
    std::string name = "SWL_";
    for (char c : key)
        name += (c == '.' || c == '-') ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

std::string ServiceSettings::Get(const std::string& key) {
    if (auto it = Overrides().find(key); it != Overrides().end())
        return it->second;
    if (const char* v = std::getenv(EnvironmentName(key).c_str()); v && *v)
        return v;
    const std::string path = UserDataDirectory() + "/services.json";
    std::string text, why;
    // A folder behind a loop of links or without access makes the check itself fail: the settings
    // are then as good as absent, and the game plays on without the outside services.
    std::error_code ec;
    const bool present = std::filesystem::exists(path, ec);
    if (ec) {
        Log::Warningf("{}: cannot check the settings file ({})", path, ec.message());
        return {};
    }
    if (!present)
        return {};
    if (!ReadTextFile(path, text, &why)) {
        Log::Warningf("{}: cannot read the settings file ({})", path, why);
        return {};
    }
    // The file holds secrets: a complaint names the file and the place, never what was read
    // there (the parser's own messages quote the bytes).
    try {
        const nlohmann::json j = nlohmann::json::parse(text);
        if (j.is_object() && j.contains(key) && j[key].is_string())
            return j[key].get<std::string>();
    } catch (const nlohmann::json::parse_error& e) {
        Log::Warningf("{}: not a readable settings file (malformed JSON at byte {})", path, e.byte);
    } catch (const std::exception&) {
        Log::Warningf("{}: not a readable settings file", path);
    }
    return {};
}

void ServiceSettings::SetOverride(const std::string& key, const std::string& value) {
    if (value.empty())
        Overrides().erase(key);
    else
        Overrides()[key] = value;
}

void ServiceSettings::ClearOverrides() {
    Overrides().clear();
}

std::string ServiceSettings::Mask(const std::string& secret) {
    // Neither a part of the secret nor its length: both narrow down a guess.
    return secret.empty() ? "(empty)" : "****";
}

}  // namespace engine
