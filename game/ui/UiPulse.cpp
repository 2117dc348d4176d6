/*
 * Drives the local scale with a sine of the time since the component was enabled.
 */
#include "game/ui/UiPulse.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/core/World.h"

SWL_TYPE(UiPulse, engine::Behaviour) {
    t.Field("_amplitude", &UiPulse::_amplitude);
    t.Field("_period", &UiPulse::_period);
}

void UiPulse::OnEnable() {
    // Each enabling starts the wave afresh, at scale 1.
    _startTime = engine::World::Get().GetTime().time;
}

void UiPulse::Update() {
    if (_period <= 0)
        return;
    const double phase = (engine::World::Get().GetTime().time - _startTime) / _period;
    // With 0.06 and 1.2 s the scale peaks at 1.06 after 0.3 s and dips to 0.94 after 0.9 s.
    const float s = 1.0f + _amplitude * static_cast<float>(std::sin(phase * 2 * 3.14159265358979));
    GetTransform()->SetLocalScale(engine::Vector3(s, s, 1));
}
