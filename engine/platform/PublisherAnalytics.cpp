/*
 * Turns each analytics call into a ServiceEventLog record under one service name, with the level
 * calls sharing a single helper. Apart from those records it keeps only the flag that says whether
 * the debugger was hidden.
 */
#include "engine/platform/PublisherAnalytics.h"

#include "engine/platform/ServiceEventLog.h"

namespace engine {

namespace {
constexpr const char* kService = "PublisherAnalytics";
bool g_debuggerHidden = false;

// Gives the four level events the same two data fields, so they can be compared by level and
// attempt.
void Level(const char* event, int level, int attempt) {
    ServiceEventLog::Record(kService, event, {{"level", level}, {"attempt", attempt}});
}
}  // namespace

void PublisherAnalytics::GameStarted() {
    ServiceEventLog::Record(kService, "gameStarted");
}

void PublisherAnalytics::HideDebugger() {
    g_debuggerHidden = true;
    ServiceEventLog::Record(kService, "hideDebugger");
}

bool PublisherAnalytics::IsDebuggerHidden() {
    return g_debuggerHidden;
}

void PublisherAnalytics::LevelStarted(int level, int attempt) {
    Level("levelStarted", level, attempt);
}

void PublisherAnalytics::LevelCompleted(int level, int attempt) {
    Level("levelCompleted", level, attempt);
}

void PublisherAnalytics::LevelFailed(int level, int attempt) {
    Level("levelFailed", level, attempt);
}

void PublisherAnalytics::LevelRestarted(int level, int attempt) {
    Level("levelRestarted", level, attempt);
}

void PublisherAnalytics::DebugEvent(const std::string& message) {
    ServiceEventLog::Record(kService, "debug", {{"message", message}});
}

// Resets the flag only; events already recorded stay in ServiceEventLog until its Clear is called.
void PublisherAnalytics::Reset() {
    g_debuggerHidden = false;
}

}  // namespace engine
