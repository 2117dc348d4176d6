/*
 * Holds no state and needs no set-up, so an instance can be handed to
 * AnalyticsHandler::SetProviders like any other provider.
 */
#pragma once
#include <string>

#include "game/services/IAnalytics.h"

/// The engine's information log, for development.
class LoggerAnalytics : public IAnalytics {
  public:
    void CustomEvent(const std::string& id) override;
    void LevelStart(int index) override;
    void LevelFinish(int index) override;
    void FailLevel(int level) override;
    void Restart(int level) override;
};
