#pragma once
#include <string>

#include "game/services/IAnalytics.h"

/// The publisher's analytics kit, with an attempt number per level kept in the preference store
/// under "Attempt": it counts the starts since the last completion, across runs.
class QuarnStudioProviderV3 : public IAnalytics {
  public:
    void CustomEvent(const std::string& id) override;
    void LevelStart(int index) override;
    void LevelFinish(int index) override;
    void FailLevel(int level) override;
    void Restart(int level) override;

    static inline const std::string AttemptId = "Attempt";

  private:
    static int Attempt();
    static void Attempt(int value);
};
