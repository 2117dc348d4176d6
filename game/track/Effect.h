#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "game/framework/EffectSignal.h"
#include "game/framework/InjectedMono.h"

namespace engine {
class ParticleSystem;
}

/// The scene's shared particle effects: one emitter moved to wherever an effect is asked for, so
/// a crowd of a thousand dying units needs no particle system of its own.
class Effect : public InjectedMono {
    SWL_REFLECT(Effect);

  public:
    using EParticle = EffectParticle;

    void OnSyncStart() override;
    void EffectSignal(const ::EffectSignal& info);

  private:
    std::vector<engine::Ref<engine::ParticleSystem>> _particleUnitDied;
    /// The glint where a coin was taken (may be empty: no effect).
    std::vector<engine::Ref<engine::ParticleSystem>> _particleCoinTaken;
};
