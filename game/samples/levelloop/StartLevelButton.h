#pragma once
// Scene glue of the level-loop sample: a button that announces the level's start, as a level's
// start menu does at the player's first tap.
#include "engine/core/Reflect.h"
#include "game/framework/InjectedMono.h"

namespace samples::levelloop {

class StartLevelButton : public InjectedMono {
    SWL_REFLECT(StartLevelButton);

  public:
    /// Wired to the button: fires the start signal.
    void OnStart();
};

}  // namespace samples::levelloop
