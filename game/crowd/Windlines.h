/*
 * Declares a component that subscribes two handlers when it starts, both acting on the one
 * particle system it refers to.
 */
#pragma once
#include "engine/core/Object.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/framework/InjectedMono.h"

namespace engine {
class ParticleSystem;
}
struct WindlinesSignal;

/// Speed lines while the crowd flies over a jump.
class Windlines : public InjectedMono {
    SWL_REFLECT(Windlines);

  public:
    void OnSyncStart() override;
    // The leading :: is needed: inside the class the plain name means this method, not the signal
    // type.
    void WindlinesSignal(const ::WindlinesSignal& signal);
    void FinishSignal(const FinishLevelHandler::FinishSignal& signal);

    engine::ParticleSystem* GetParticleSystem() const { return _particleSystem.Get(); }

  private:
    engine::Ref<engine::ParticleSystem> _particleSystem;
};
