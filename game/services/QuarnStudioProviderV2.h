#pragma once
#include <string>

#include "game/services/IAnalytics.h"

/// Facebook app events: every level event is a credits event followed by an event of its own.
class QuarnStudioProviderV2 : public IAnalytics {
  public:
    /// Initialises the SDK unless it already is.
    QuarnStudioProviderV2();

    void CustomEvent(const std::string& id) override;
    void LevelStart(int level) override;
    void LevelFinish(int level) override;
    void FailLevel(int level) override;
    void Restart(int level) override;
    void ShowAd() {}

  private:
    void LogLevelImp(const std::string& type, int level);
};
