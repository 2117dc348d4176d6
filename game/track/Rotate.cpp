/*
 * Spins the hazard's visual about one chosen local axis, scaled by frame time so the rate does not
 * depend on the frame rate.
 */
#include "game/track/Rotate.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/crowd/Unit.h"
#include "game/track/Extension.h"

void Rotate::OnSyncAfterStart() {
    if (_isActive)
        StartRoutine(Rotat());
}

engine::Routine Rotate::Rotat() {
    while (_isActive) {
        co_await engine::NextFrame();
        engine::Transform* visual = _visual.Get();
        // Checked after each wait, as the visual may be gone by the next frame.
        if (!visual)
            co_return;
        visual->Rotate(Extension::AxesToVector3(_axes) * _speed * engine::Time::DeltaTime(), true);
    }
}

void Rotate::Play(Unit& unit) {
    Hit(unit);
}

SWL_TYPE(Rotate, Obstacle) {
    t.Field("_axes", &Rotate::_axes);
}

namespace {
// Initialising this constant fills the name table; each number must match its enumerator.
const bool kAxesNames = [] {
    engine::EnumNames<Rotate::Axes>::Table() = {{"X", 0}, {"Y", 1}, {"Z", 2}};
    return true;
}();
}  // namespace
