#pragma once
#include "engine/core/Object.h"
#include "game/framework/ISignal.h"

class Unit;  // game/crowd/Unit.h

/// A unit has just left the crowd or an enemy crowd (died, killed or dropped).
struct UnitSignal : ISignal {
    UnitSignal() = default;
    explicit UnitSignal(engine::Ref<Unit> unit) : unit(unit) {}

    engine::Ref<Unit> unit;
};
