#pragma once
/// The attribution service layer. Its configuration is built from an app token (a setting:
/// "attribution.appToken"; never in code, logged masked), an environment and whether the log
/// level may be suppressed; the SDK runs as a behaviour on a scene object of its own and starts
/// with the configuration. Calls are recorded locally (ServiceEventLog).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace engine {

enum class AttributionEnvironment { Sandbox, Production };
enum class AttributionLogLevel { Verbose, Debug, Info, Warn, Error, Assert, Suppress };

struct AttributionConfig {
    AttributionConfig() = default;
    AttributionConfig(std::string token, AttributionEnvironment env, bool allowSuppressLogLevel)
        : appToken(std::move(token)), environment(env), allowSuppressLogLevel(allowSuppressLogLevel) {}

    std::string appToken;
    AttributionEnvironment environment = AttributionEnvironment::Sandbox;
    bool allowSuppressLogLevel = false;
    AttributionLogLevel logLevel = AttributionLogLevel::Info;
    bool sendInBackground = false;

    void SetLogLevel(AttributionLogLevel l) { logLevel = l; }
    void SetSendInBackground(bool b) { sendInBackground = b; }
};

/// The SDK's behaviour: add it to an object, then Begin with a configuration.
class AttributionAgent : public Component {
  public:
    AttributionAgent() = default;
    /// Starts the service. Refused with an error line when the token is empty, or with a warning
    /// when the service already runs.
    bool Begin(const AttributionConfig& config);
    /// True once some agent has begun in this process (the SDK is a process-wide service).
    static bool IsStarted();
    static void Reset();

  private:
    SWL_REFLECT(AttributionAgent);
};

const char* ToString(AttributionEnvironment e);
const char* ToString(AttributionLogLevel l);

}  // namespace engine
