#pragma once
// An ad network behind the ad gate (AdsSystem).
#include <functional>

class IAdsProvider {
  public:
    virtual ~IAdsProvider() = default;
    virtual void Init() = 0;
    virtual bool IsAvailable() = 0;
    /// Shows an ad and later calls onFinish with true when it completed, false otherwise.
    virtual void ShowAds(std::function<void(bool)> onFinish) = 0;
};
