#pragma once
#include "game/crowd/Unit.h"
#include "game/framework/InjectedMono.h"

/// A zone that switches the animation of every unit (crowd or enemy) passing through it.
class TriggerAnimation : public InjectedMono {
    SWL_REFLECT(TriggerAnimation);

  public:
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    Unit::State _state = Unit::State::Run;
};
