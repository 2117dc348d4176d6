#pragma once
// One outside analytics service as the game sees it: the four level events and custom events.
// Every level event carries the level number (the player's 1-based count of levels, not a scene
// index).
#include <string>

class IAnalytics {
  public:
    virtual ~IAnalytics() = default;
    virtual void CustomEvent(const std::string& id) = 0;
    virtual void LevelStart(int index) = 0;
    virtual void LevelFinish(int index) = 0;
    virtual void FailLevel(int level) = 0;
    virtual void Restart(int level) = 0;
};
