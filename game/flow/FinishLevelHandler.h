#pragma once
// Ends the level on the first level-end signal of the scene: after a short pause it pays the
// points and shows the success panel, or reports the failure and shows the fail panel. The
// panels' buttons lead to the next level or to the same level again.
#include "engine/core/Reflect.h"
#include "game/framework/ISignal.h"
#include "game/framework/InjectedMono.h"

class AnalyticsHandler;
class FinishView;
class MoneySystem;
class SceneProgression;
class ShopSystem;
class WaitSystem;

class FinishLevelHandler : public InjectedMono {
    SWL_REFLECT(FinishLevelHandler);

  public:
    /// The level ended.
    struct FinishSignal : ISignal {
        FinishSignal() = default;
        FinishSignal(bool isWin, int amountOfPoints, bool showPoints)
            : IsWin(isWin), AmountOfPoints(amountOfPoints), ShowPoints(showPoints) {}

        bool IsWin = false;       ///< the level was won
        int AmountOfPoints = 0;   ///< points earned, paid into the money on a win
        bool ShowPoints = false;  ///< the level-end screen shows the points
    };

    /// Takes the first signal of the scene; later ones are ignored with a warning.
    void OnFinishLevel(const FinishSignal& obj);
    void OnPressReplay();
    void OnPressNext();

    bool WasCalled() const { return _wasCalled; }
    FinishView* SuccessView() const { return _success.Get(); }
    FinishView* FailView() const { return _fail.Get(); }

  private:
    engine::Ref<AnalyticsHandler> _analytics;
    engine::Ref<SceneProgression> _progression;
    engine::Ref<MoneySystem> _money;
    engine::Ref<ShopSystem> _shop;  // optional: the income upgrade and the win panel's double
    engine::Ref<WaitSystem> _wait;
    engine::Ref<FinishView> _success;
    engine::Ref<FinishView> _fail;
    float _delayOnWin = 2;
    float _delayOnLose = 2;
    bool _wasCalled = false;
};
