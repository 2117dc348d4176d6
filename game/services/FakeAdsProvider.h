#pragma once
// The game's only ad provider: every ad is available and completes at once.
#include "game/services/IAdsProvider.h"

class FakeAdsProvider : public IAdsProvider {
  public:
    void Init() override {}
    bool IsAvailable() override { return true; }
    /// Calls onFinish(true) before returning.
    void ShowAds(std::function<void(bool)> onFinish) override;
};
