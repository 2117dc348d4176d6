/*
 * Reports level events together with an attempt number read from the preference store. A start
 * raises the number, a completion clears it, and failures and restarts only read it.
 */
#include "game/services/QuarnStudioProviderV3.h"

#include <limits>

#include "engine/core/Prefs.h"
#include "engine/platform/PublisherAnalytics.h"

int QuarnStudioProviderV3::Attempt() {
    return engine::Prefs::GetInt(AttemptId, 0);
}

void QuarnStudioProviderV3::Attempt(int value) {
    engine::Prefs::SetInt(AttemptId, value);
}

void QuarnStudioProviderV3::CustomEvent(const std::string& id) {
    engine::PublisherAnalytics::DebugEvent(id);
}

void QuarnStudioProviderV3::LevelStart(int index) {
    // The counter lives in a file others can edit; a stored maximum must not wrap.
    const int attempt = Attempt();
    Attempt(attempt == std::numeric_limits<int>::max() ? attempt : attempt + 1);
    // The number is raised before reporting, so the first start after a completion is attempt 1,
    // and a failure following it also reports 1.
    engine::PublisherAnalytics::LevelStarted(index, Attempt());
}

void QuarnStudioProviderV3::LevelFinish(int index) {
    engine::PublisherAnalytics::LevelCompleted(index, Attempt());
    // Cleared after the report, which still needs the number of the winning attempt.
    Attempt(0);
}

void QuarnStudioProviderV3::FailLevel(int level) {
    engine::PublisherAnalytics::LevelFailed(level, Attempt());
}

void QuarnStudioProviderV3::Restart(int level) {
    engine::PublisherAnalytics::LevelRestarted(level, Attempt());
}
