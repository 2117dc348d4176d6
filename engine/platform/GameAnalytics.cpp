/*
 * Checks the game's analytics calls and writes the accepted ones to the local event log.
 * Initialize has to come first, because both event methods test the flag it sets and drop their
 * event with a warning otherwise. Reset clears that flag, after which Initialize runs in full
 * again.
 */
#include "engine/platform/GameAnalytics.h"

#include "engine/core/Log.h"
#include "engine/platform/ServiceEventLog.h"
#include "engine/platform/ServiceSettings.h"

namespace engine {

namespace {
bool g_initialized = false;
constexpr const char* kService = "GameAnalytics";
}  // namespace

const char* ToString(GAProgressionStatus s) {
    switch (s) {
        case GAProgressionStatus::Start:
            return "Start";
        case GAProgressionStatus::Complete:
            return "Complete";
        case GAProgressionStatus::Fail:
            return "Fail";
    }
    // Reached only by a value cast from outside the enumerators. With no default case, compilers
    // can warn when a new status is left out of the switch.
    return "Unknown";
}

void GameAnalytics::Initialize() {
    const std::string gameKey = ServiceSettings::Get("gameAnalytics.gameKey");
    const std::string secretKey = ServiceSettings::Get("gameAnalytics.secretKey");
    if (g_initialized) {
        Log::Warning("GameAnalytics: already initialised; the second call changes nothing");
        // A repeated call leaves an entry of its own, marked as repeated and without the key
        // fields.
        ServiceEventLog::Record(kService, "initialize", {{"repeated", true}});
        return;
    }
    // Set whether or not the keys exist, so events are recorded without them too; "configured" is
    // true only when both are present.
    g_initialized = true;
    if (gameKey.empty() || secretKey.empty())
        Log::Warning("GameAnalytics: no game key or secret key is set; events are kept locally only");
    ServiceEventLog::Record(kService, "initialize",
                            {{"gameKey", ServiceSettings::Mask(gameKey)},
                             {"secretKey", ServiceSettings::Mask(secretKey)},
                             {"configured", !gameKey.empty() && !secretKey.empty()}});
}

bool GameAnalytics::IsInitialized() {
    return g_initialized;
}

void GameAnalytics::NewDesignEvent(const std::string& eventId) {
    // Tested before the id, so an empty id before Initialize gives just the initialisation
    // warning.
    if (!g_initialized) {
        Log::Warning("GameAnalytics: design event before initialisation dropped");
        return;
    }
    if (eventId.empty()) {
        Log::Warning("GameAnalytics: design event without an id dropped");
        return;
    }
    ServiceEventLog::Record(kService, "design", {{"eventId", eventId}});
}

void GameAnalytics::NewProgressionEvent(GAProgressionStatus status, const std::string& progression01) {
    if (!g_initialized) {
        Log::Warning("GameAnalytics: progression event before initialisation dropped");
        return;
    }
    if (progression01.empty()) {
        Log::Warning("GameAnalytics: progression event without a level dropped");
        return;
    }
    // The status is stored as text: Complete with level "0003" records "Complete" and "0003".
    ServiceEventLog::Record(kService, "progression",
                            {{"status", ToString(status)}, {"progression01", progression01}});
}

void GameAnalytics::Reset() {
    g_initialized = false;
}

}  // namespace engine
