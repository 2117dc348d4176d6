/*
 * Writes each event as one information line in red colour tags, the event name and level joined by
 * an underscore, as in LevelStart_3; levels are not padded here.
 */
#include "game/services/LoggerAnalytics.h"

#include "engine/core/Log.h"

// The id is concatenated, not passed through a format pattern as the levels are.
void LoggerAnalytics::CustomEvent(const std::string& id) {
    engine::Log::Info("<color=red>Custom_" + id + "</color>");
}

void LoggerAnalytics::LevelStart(int index) {
    engine::Log::Infof("<color=red>LevelStart_{}</color>", index);
}

void LoggerAnalytics::LevelFinish(int index) {
    engine::Log::Infof("<color=red>LevelFinish_{}</color>", index);
}

void LoggerAnalytics::FailLevel(int level) {
    engine::Log::Infof("<color=red>FailLevel_{}</color>", level);
}

void LoggerAnalytics::Restart(int level) {
    engine::Log::Infof("<color=red>Restart_{}</color>", level);
}
