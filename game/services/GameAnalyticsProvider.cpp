/*
 * Turns level events into GameAnalytics progression events whose level is a padded string. The SDK
 * is initialised through a flag shared by all instances, so making a provider again in a later
 * scene does not repeat it.
 */
#include "game/services/GameAnalyticsProvider.h"

#include <fmt/format.h>

#include "engine/platform/GameAnalytics.h"

GameAnalyticsProvider::GameAnalyticsProvider() {
    if (_wasInit)
        return;
    _wasInit = true;
    engine::GameAnalytics::Initialize();
}

// 7 gives "0007" and -7 gives "-0007". The sign is taken off in 64 bits because negating the
// smallest int would overflow.
std::string GameAnalyticsProvider::LevelString(int level) {
    // "0000": negative numbers keep their sign in front of the padded digits.
    return level < 0 ? fmt::format("-{:04}", -static_cast<long long>(level)) : fmt::format("{:04}", level);
}

void GameAnalyticsProvider::CustomEvent(const std::string& id) {
    engine::GameAnalytics::NewDesignEvent(id);
}

void GameAnalyticsProvider::LevelStart(int index) {
    engine::GameAnalytics::NewProgressionEvent(engine::GAProgressionStatus::Start, LevelString(index));
}

void GameAnalyticsProvider::LevelFinish(int index) {
    engine::GameAnalytics::NewProgressionEvent(engine::GAProgressionStatus::Complete, LevelString(index));
}

void GameAnalyticsProvider::FailLevel(int level) {
    engine::GameAnalytics::NewProgressionEvent(engine::GAProgressionStatus::Fail, LevelString(level));
}

// The SDK gets a failed attempt for the level; the design event sent first is what tells a restart
// from a plain failure.
void GameAnalyticsProvider::Restart(int level) {
    const std::string levelString = LevelString(level);
    engine::GameAnalytics::NewDesignEvent("Restart_" + levelString);
    engine::GameAnalytics::NewProgressionEvent(engine::GAProgressionStatus::Fail, levelString);
}
