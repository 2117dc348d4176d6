#pragma once
// The gate for showing an ad: asks the provider whether one is available, has it shown and tells
// the caller whether it completed. The provider is made once per run, by the first AdsSystem, and
// shared by every later scene.
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "game/services/IAdsProvider.h"

class AdsSystem : public engine::Behaviour {
    SWL_REFLECT(AdsSystem);

  public:
    /// Chooses the provider when the run has none yet.
    void Awake() override;

    /// The provider's answer (false before any provider exists).
    bool IsAvailable();
    /// Stops the routine of the previous call, if any, and starts one that shows an ad and calls
    /// onFinish (if set) with the result; with no ad available it hears false at once. With the
    /// provider in the game, onFinish(true) runs before this returns.
    void ShowAds(std::function<void(bool)> onFinish);

  protected:
    /// Makes the run's provider (a FakeAdsProvider) and initialises it.
    virtual void Init();

    static inline std::shared_ptr<IAdsProvider> _adsProvider;

  private:
    engine::Routine ShowAdsRoutine(std::function<void(bool)> onFinish);

    /// The routine of the last ShowAds call (empty before the first).
    engine::RoutineHandle _current{};
};
