#pragma once
#include "game/framework/ISignal.h"
#include "game/framework/InjectedMono.h"

/// The start menu of a level scene.
class StartMenu : public InjectedMono {
    SWL_REFLECT(StartMenu);

  public:
    /// The player tapped to start the level.
    struct OnStartLevel : ISignal {};
};
