/*
 * Sends game events to the Facebook SDK, which the constructor initialises only if nothing else
 * has. The four level methods differ just in the event name they give to LogLevelImp.
 */
#include "game/services/QuarnStudioProviderV2.h"

#include <map>

#include "engine/platform/FacebookSdk.h"

namespace {
constexpr const char* kCreditsEvent = "fb_mobile_spent_credits";
}

QuarnStudioProviderV2::QuarnStudioProviderV2() {
    if (!engine::FacebookSdk::IsInitialized())
        engine::FacebookSdk::Init();
}

void QuarnStudioProviderV2::CustomEvent(const std::string& id) {
    // The id travels as a parameter; the event name is the same for every custom event.
    engine::FacebookSdk::LogAppEvent(kCreditsEvent, 1.0f, {{"param", id}});
}

void QuarnStudioProviderV2::LevelStart(int level) {
    LogLevelImp("level_start", level);
}

void QuarnStudioProviderV2::LevelFinish(int level) {
    LogLevelImp("level_finish", level);
}

void QuarnStudioProviderV2::FailLevel(int level) {
    LogLevelImp("level_fail", level);
}

void QuarnStudioProviderV2::Restart(int level) {
    LogLevelImp("level_restart", level);
}

// Finishing level 3 logs the credits event with value 1, then "level_finish" with value 3; both
// carry level = 3 as a parameter.
void QuarnStudioProviderV2::LogLevelImp(const std::string& type, int level) {
    const std::map<std::string, engine::AppEventValue> parameters{{"level", level}};
    engine::FacebookSdk::LogAppEvent(kCreditsEvent, 1.0f, parameters);
    engine::FacebookSdk::LogAppEvent(type, static_cast<float>(level), parameters);
}
