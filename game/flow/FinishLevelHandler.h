#pragma once
#include "game/framework/ISignal.h"
#include "game/framework/InjectedMono.h"

/// Ends the level on the first level-end signal of the scene.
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
};
