#pragma once
#include "engine/core/Math.h"
#include "game/framework/ISignal.h"
#include "game/track/Effect.h"

/// Plays a particle effect at a world position.
struct EffectSignal : ISignal {
    EffectSignal() = default;
    EffectSignal(Effect::EParticle particle, const engine::Vector3& position, int emitCount)
        : Particle(particle), position(position), emitCount(emitCount) {}

    Effect::EParticle Particle = Effect::EParticle::UnitDied;
    engine::Vector3 position{0};
    int emitCount = 0;  ///< particles to emit per particle system
};
