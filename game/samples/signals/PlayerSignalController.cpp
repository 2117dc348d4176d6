/*
 * Moves only when a signal arrives, so it needs no Update and no reference to the input system.
 */
#include "game/samples/signals/PlayerSignalController.h"

#include "game/samples/Directions.h"

SWL_TYPE(samples::signals::PlayerSignalController, InjectedMono) {
    t.Sub("OnInputData", &samples::signals::PlayerSignalController::OnInputData);
}

namespace samples::signals {

void PlayerSignalController::OnInputData(InputSignalData obj) {
    // Left is passed before right, the reverse of the signal's field order.
    StepHeld(*GetTransform(), obj.IsUp, obj.IsDown, obj.IsLeft, obj.IsRight);
}

}  // namespace samples::signals
