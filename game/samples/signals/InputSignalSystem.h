#pragma once
// Announces the held directions on the bus in every frame in which some key is held, instead of
// being injected into its readers.
#include "engine/core/Reflect.h"
#include "game/framework/InjectedMono.h"

namespace samples::signals {

class InputSignalSystem : public InjectedMono {
    SWL_REFLECT(InputSignalSystem);

  public:
    void Update() override;
};

}  // namespace samples::signals
