#pragma once
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/framework/ISignal.h"

class Mutant;  // game/track/Mutant.h

/// The boss's fight begins, or the boss is beaten.
struct MutantSignal : ISignal {
    MutantSignal() = default;
    MutantSignal(const engine::Vector3& target, engine::Ref<Mutant> mutant, bool isDied)
        : target(target), mutant(mutant), isDied(isDied) {}

    /// The boss's target point when the fight starts; zero when the boss dies.
    engine::Vector3 target{0};
    engine::Ref<Mutant> mutant;
    bool isDied = false;
};
