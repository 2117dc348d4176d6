/*
 * Answers requests for particle bursts. Each signal picks one of two lists of particle systems,
 * moves the shared object to the requested position and emits the requested count from every live
 * system in that list.
 */
#include "game/track/Effect.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/fx/ParticleSystem.h"
#include "game/framework/EffectSignal.h"
#include "game/framework/SignalBus.h"

void Effect::OnSyncStart() {
    if (_signalBus)
        _signalBus->Sub(this, &Effect::EffectSignal);
}

void Effect::EffectSignal(const ::EffectSignal& info) {
    const std::vector<engine::Ref<engine::ParticleSystem>>* systems = nullptr;
    switch (info.Particle) {
        case EParticle::UnitDied:
            systems = &_particleUnitDied;
            break;
        case EParticle::CoinTaken:
            systems = &_particleCoinTaken;
            break;
    }
    // A value without a case leaves the pointer null; a known effect with an empty list passes and
    // simply emits nothing.
    if (!systems) {
        engine::Log::Errorf("Effect: particle {} is not implemented", static_cast<int>(info.Particle));
        return;
    }
    // Move first, so the burst does not start where the previous effect was.
    GetTransform()->SetPosition(info.position);
    for (const auto& p : *systems)
        if (engine::ParticleSystem* ps = p.Get())
            ps->Emit(info.emitCount);
}

SWL_TYPE(Effect, InjectedMono) {
    t.Field("_particleUnitDied", &Effect::_particleUnitDied);
    t.Field("_particleCoinTaken", &Effect::_particleCoinTaken);
}

namespace {
const bool kParticleNames = [] {
    engine::EnumNames<Effect::EParticle>::Table() = {{"UnitDied", 0}, {"CoinTaken", 1}};
    return true;
}();
}  // namespace
