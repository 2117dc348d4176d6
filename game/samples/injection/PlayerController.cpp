/*
 * Passes the injected service's four held flags to StepHeld, together with this object's
 * transform.
 */
#include "game/samples/injection/PlayerController.h"

#include "game/samples/Directions.h"

SWL_TYPE(samples::injection::PlayerController, InjectedMono) {
    t.Field("_inputSystem", &samples::injection::PlayerController::_inputSystem, engine::In);
}

namespace samples::injection {

void PlayerController::Update() {
    // Null both when no service is set and when the service hasn't made its data yet.
    const samples::injection::InputData* in = _inputSystem ? _inputSystem->InputData() : nullptr;
    if (!in)
        return;
    StepHeld(*GetTransform(), in->IsUp, in->IsDown, in->IsLeft, in->IsRight);
}

}  // namespace samples::injection
