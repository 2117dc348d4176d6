#pragma once
#include <cstdint>

#include "engine/core/Math.h"
#include "game/framework/ISignal.h"

/// The particle effects a signal can ask for; `Effect::EParticle` (game/track/Effect.h) names this
/// type, declared here so that the record needs nothing of the track.
enum class EffectParticle : std::int32_t { UnitDied = 0, CoinTaken = 1 };

/// Plays a particle effect at a world position.
struct EffectSignal : ISignal {
    EffectSignal() = default;
    EffectSignal(EffectParticle particle, const engine::Vector3& position, int emitCount)
        : Particle(particle), position(position), emitCount(emitCount) {}

    EffectParticle Particle = EffectParticle::UnitDied;
    engine::Vector3 position{0};
    int emitCount = 0;  ///< particles to emit per particle system
};
