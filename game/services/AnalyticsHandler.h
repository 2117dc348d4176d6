#pragma once
// The game's one door to analytics, among the services of each scene's system object. It fans
// every level event out to its providers and lets a scene report at most one way of leaving the
// level: the first of a completion, a failure or a restart goes out, later ones are dropped.
// Level starts always go out.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "game/services/IAnalytics.h"

class AnalyticsHandler : public engine::Behaviour {
    SWL_REFLECT(AnalyticsHandler);

  public:
    /// Makes the providers: this game's list is the GameAnalytics provider alone.
    void Awake() override;

    void CustomEvent(const std::string& id);
    void LevelStart(int index);
    void LevelFinish(int index);
    void LevelFail(int index);
    void Restart(int index);

    /// True once this scene has reported a completion, a failure or a restart.
    bool WasSentTransition() const { return _wasSentTransition; }
    /// Replaces the providers (tests and builds that report elsewhere).
    void SetProviders(std::vector<std::unique_ptr<IAnalytics>> providers);

  private:
    void EnsureProviders();
    template <class F>
    void Gated(F&& call);

    std::vector<std::unique_ptr<IAnalytics>> _providers;
    bool _providersMade = false;
    bool _wasSentTransition = false;
};
