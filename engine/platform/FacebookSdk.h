#pragma once
/// The Facebook layer: initialisation, app activation and app events, recorded locally
/// (ServiceEventLog). The app id is the setting "facebook.appId" (logged masked).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace engine {

using AppEventValue = std::variant<int, float, std::string>;

class FacebookSdk {
  public:
    static bool IsInitialized();
    /// Initialises the layer and then calls `onInitComplete` (when given) at once. `onHide`
    /// and `authResponse` are accepted for the shape of the call and recorded as given.
    static void Init(std::function<void()> onInitComplete = {}, std::function<void(bool)> onHide = {},
                     const std::string& authResponse = {});
    /// Reports that the app came to the foreground. Dropped with a warning before Init.
    static void ActivateApp();
    /// An app event with a name, an optional value to sum and parameters. Dropped with a warning
    /// before Init or when the name is empty.
    static void LogAppEvent(const std::string& name, std::optional<float> valueToSum = std::nullopt,
                            const std::map<std::string, AppEventValue>& parameters = {});
    static void Reset();
};

}  // namespace engine
