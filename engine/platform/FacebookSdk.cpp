/*
 * Turns Facebook calls into local event log entries, gated by one process-wide flag. Init opens
 * the gate, with or without an app id, and may be repeated: each call adds an entry and runs its
 * own callback. Activations and app events are dropped until then, and again after Reset.
 */
#include "engine/platform/FacebookSdk.h"

#include "engine/core/Log.h"
#include "engine/platform/ServiceEventLog.h"
#include "engine/platform/ServiceSettings.h"

namespace engine {

namespace {
bool g_initialized = false;
constexpr const char* kService = "Facebook";
}  // namespace

bool FacebookSdk::IsInitialized() {
    return g_initialized;
}

void FacebookSdk::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHide,
                       const std::string& authResponse) {
    const std::string appId = ServiceSettings::Get("facebook.appId");
    // Tested before the flag is set below, so a repeated Init does not warn again.
    if (appId.empty() && !g_initialized)
        Log::Warning("Facebook: no app id is set; events are kept locally only");
    // Set before the callback runs, so events logged from inside onInitComplete are accepted.
    g_initialized = true;
    ServiceEventLog::Record(kService, "init",
                            {{"appId", ServiceSettings::Mask(appId)},
                             {"onInitComplete", static_cast<bool>(onInitComplete)},
                             {"onHide", static_cast<bool>(onHide)},
                             {"authResponse", !authResponse.empty()}});
    if (onInitComplete)
        onInitComplete();
}

void FacebookSdk::ActivateApp() {
    if (!g_initialized) {
        Log::Warning("Facebook: app activation before initialisation dropped");
        return;
    }
    ServiceEventLog::Record(kService, "activateApp");
}

void FacebookSdk::LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                              const std::map<std::string, AppEventValue>& parameters) {
    if (!g_initialized) {
        Log::Warning("Facebook: app event before initialisation dropped");
        return;
    }
    if (name.empty()) {
        Log::Warning("Facebook: app event without a name dropped");
        return;
    }
    // Starts as an object, so an event without parameters records {} rather than null.
    nlohmann::json params = nlohmann::json::object();
    // By name rather than a structured binding: clang 14 cannot capture those in a lambda.
    for (const auto& entry : parameters) {
        const std::string& key = entry.first;
        // Each value keeps its own type: an int 3 stays a number and "3" stays a string.
        std::visit([&](const auto& x) { params[key] = x; }, entry.second);
    }
    nlohmann::json data = {{"name", name}, {"parameters", params}};
    // The key is written either way: a missing value becomes null, which stays distinct from a
    // given 0.
    data["valueToSum"] = valueToSum ? nlohmann::json(*valueToSum) : nlohmann::json(nullptr);
    ServiceEventLog::Record(kService, "appEvent", std::move(data));
}

void FacebookSdk::Reset() {
    g_initialized = false;
}

}  // namespace engine
