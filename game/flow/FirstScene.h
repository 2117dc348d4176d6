#pragma once
// The behaviour of the first scene: starts the outside services once per run, makes the run's
// frame-rate and shadow settings, and hands over to the level the player has reached.
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "game/framework/InjectedMono.h"

class FirstScene : public InjectedMono {
    SWL_REFLECT(FirstScene);

  public:
    void Start() override;

  private:
    engine::Routine Opening();
    /// Facebook, GameAnalytics, the publisher's kit (game start, debugger hidden), then the
    /// attribution service when its app token is set.
    void QuarnV3();
};
