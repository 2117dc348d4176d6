#include "game/track/TriggerAnimation.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

void TriggerAnimation::OnTriggerEnter(engine::Collider& other) {
    // None has no animation to switch to: a zone set to it does nothing.
    if (_state == Unit::State::None)
        return;
    if (Unit* unit = other.GetGameObject()->GetComponent<Unit>())
        unit->Animation(_state, false);
}

SWL_TYPE(TriggerAnimation, InjectedMono) {
    t.Field("_state", &TriggerAnimation::_state);
}
