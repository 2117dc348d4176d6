/*
 * Starts the attribution service at most once until Reset, and records that start in the local
 * event log. Begin checks the token before the started flag, so an empty token is reported as an
 * error even when the service already runs. The flag is shared by all agents, whichever object
 * they sit on.
 */
#include "engine/platform/Attribution.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/ServiceEventLog.h"
#include "engine/platform/ServiceSettings.h"

SWL_TYPE(engine::AttributionAgent, engine::Component) {}

namespace engine {

namespace {
bool g_started = false;
}  // namespace

const char* ToString(AttributionEnvironment e) {
    return e == AttributionEnvironment::Production ? "production" : "sandbox";
}

const char* ToString(AttributionLogLevel l) {
    // Indexed by the enum's value, so the order must match AttributionLogLevel: 3 gives "warn",
    // and a value outside 0 to 6 gives "info".
    static const char* const kNames[] = {"verbose", "debug", "info", "warn", "error", "assert", "suppress"};
    const int i = static_cast<int>(l);
    return (i >= 0 && i < 7) ? kNames[i] : "info";
}

bool AttributionAgent::Begin(const AttributionConfig& config) {
    if (config.appToken.empty()) {
        Log::Error("Attribution: refused to start without an app token");
        return false;
    }
    if (g_started) {
        Log::Warning("Attribution: already started; the second start changes nothing");
        return false;
    }
    // Suppress is only honoured when the configuration allows it, as a quiet production build asks.
    AttributionLogLevel level = config.logLevel;
    // Changes only the local copy: a Suppress without permission is recorded as "assert" while
    // config keeps its value.
    if (level == AttributionLogLevel::Suppress && !config.allowSuppressLogLevel)
        level = AttributionLogLevel::Assert;
    g_started = true;
    ServiceEventLog::Record("Attribution", "start",
                            {{"appToken", ServiceSettings::Mask(config.appToken)},
                             {"environment", ToString(config.environment)},
                             {"allowSuppressLogLevel", config.allowSuppressLogLevel},
                             {"logLevel", ToString(level)},
                             {"sendInBackground", config.sendInBackground},
                             {"object", GetGameObject()->GetName()}});
    return true;
}

bool AttributionAgent::IsStarted() {
    return g_started;
}

void AttributionAgent::Reset() {
    g_started = false;
}

}  // namespace engine
