#pragma once
/// Settings of the outside services (keys, tokens, app ids). They never live in code: each is
/// read from the environment (SWL_ + the key in capitals with dots as underscores, e.g.
/// "gameAnalytics.gameKey" from SWL_GAMEANALYTICS_GAMEKEY), else from services.json in the
/// user's data directory ({"gameAnalytics.gameKey": "..."}). A missing setting is empty.
/// Values that are secrets go to logs only through Mask().
#include <string>

namespace engine {

class ServiceSettings {
  public:
    static std::string Get(const std::string& key);
    /// A value for this process only, taking precedence over the environment and the file (tests;
    /// an empty value removes the override).
    static void SetOverride(const std::string& key, const std::string& value);
    static void ClearOverrides();
    /// A secret as it may be logged: "(empty)", or its first four characters (none when it is
    /// shorter than twelve) followed by asterisks and its length.
    static std::string Mask(const std::string& secret);
    /// Name of the environment variable of a key.
    static std::string EnvironmentName(const std::string& key);
};

}  // namespace engine
