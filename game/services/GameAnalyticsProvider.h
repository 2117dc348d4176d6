#pragma once
#include <string>

#include "game/services/IAnalytics.h"

/// GameAnalytics: progression events with a four-digit level string, design events by id.
class GameAnalyticsProvider : public IAnalytics {
  public:
    /// Initialises the SDK the first time a provider is made in this run.
    GameAnalyticsProvider();

    void CustomEvent(const std::string& id) override;
    void LevelStart(int index) override;
    void LevelFinish(int index) override;
    void FailLevel(int level) override;
    /// A design event "Restart_" + the level string, then a Fail progression event.
    void Restart(int level) override;

    /// The level as the services see it: decimal, at least four digits ("0001", "12345").
    static std::string LevelString(int level);
    /// Forgets the run's initialisation (tests).
    static void ResetForTests() { _wasInit = false; }

  private:
    static inline bool _wasInit = false;
};
