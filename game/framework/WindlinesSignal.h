#pragma once
#include "game/framework/ISignal.h"

/// Starts (true) or stops (false) the speed-line particles.
struct WindlinesSignal : ISignal {
    WindlinesSignal() = default;
    explicit WindlinesSignal(bool isStart) : isStart(isStart) {}

    bool isStart = false;
};
