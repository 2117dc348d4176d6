#include "engine/platform/ServiceSettings.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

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
    std::ifstream in(path);
    if (!in)
        return {};
    try {
        const nlohmann::json j = nlohmann::json::parse(in);
        if (j.is_object() && j.contains(key) && j[key].is_string())
            return j[key].get<std::string>();
    } catch (const std::exception& e) {
        Log::Warningf("{}: not a readable settings file ({})", path, e.what());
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
    if (secret.empty())
        return "(empty)";
    const std::string head = secret.size() >= 12 ? secret.substr(0, 4) : std::string();
    return head + "****(" + std::to_string(secret.size()) + " characters)";
}

}  // namespace engine
