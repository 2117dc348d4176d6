#pragma once
// One frame's held directions, fired on the scene's bus by the signal sample's input system.
#include "game/framework/ISignal.h"

namespace samples::signals {

struct InputSignalData : ISignal {
    InputSignalData() = default;
    InputSignalData(bool isUp, bool isDown, bool isRight, bool isLeft)
        : IsUp(isUp), IsDown(isDown), IsRight(isRight), IsLeft(isLeft) {}

    bool IsUp = false;
    bool IsDown = false;
    bool IsRight = false;
    bool IsLeft = false;
};

}  // namespace samples::signals
