#pragma once
// Moves its own object as the injection sample's controller does, from the directions announced on
// the bus.
#include "engine/core/Reflect.h"
#include "game/framework/InjectedMono.h"
#include "game/samples/signals/InputSignalData.h"

namespace samples::signals {

class PlayerSignalController : public InjectedMono {
    SWL_REFLECT(PlayerSignalController);

  public:
    void OnInputData(InputSignalData obj);  // Sub
};

}  // namespace samples::signals
