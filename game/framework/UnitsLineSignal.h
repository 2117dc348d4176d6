#pragma once
#include "engine/core/Object.h"
#include "game/framework/ISignal.h"

class UnitsLine;  // game/crowd/UnitsLine.h

/// A crowd row has just emptied and is being destroyed.
struct UnitsLineSignal : ISignal {
    UnitsLineSignal() = default;
    explicit UnitsLineSignal(engine::Ref<UnitsLine> unitsLine) : unitsLine(unitsLine) {}

    engine::Ref<UnitsLine> unitsLine;
};
