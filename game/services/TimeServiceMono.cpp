/*
 * Forwards each frame's delta time to the TimeService it owns.
 */
#include "game/services/TimeServiceMono.h"

#include "engine/core/Time.h"

SWL_TYPE(TimeServiceMono, engine::Behaviour) {}

void TimeServiceMono::Update() {
    _timeService.UpdateFromMono(engine::Time::DeltaTime());
}
