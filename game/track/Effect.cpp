/*
 * Answers effect signals from the bus by moving its own transform to the requested position and
 * emitting from each listed particle system. An unknown particle kind is logged and leaves the
 * transform where it was.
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
    if (info.Particle != EParticle::UnitDied) {
        engine::Log::Errorf("Effect: particle {} is not implemented", static_cast<int>(info.Particle));
        return;
    }
    GetTransform()->SetPosition(info.position);
    for (const auto& p : _particleUnitDied)
        if (engine::ParticleSystem* ps = p.Get())
            ps->Emit(info.emitCount);
}

SWL_TYPE(Effect, InjectedMono) {
    t.Field("_particleUnitDied", &Effect::_particleUnitDied);
}

namespace {
// Initializing this constant fills the enum's name table during static initialization; the 0 must
// match UnitDied in the header.
const bool kParticleNames = [] {
    engine::EnumNames<Effect::EParticle>::Table() = {{"UnitDied", 0}};
    return true;
}();
}  // namespace
