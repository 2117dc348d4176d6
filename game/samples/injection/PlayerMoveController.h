#pragma once
// Moves a single behaviour that lives elsewhere in the scene: both the input service and the
// player come through marked fields.
#include "engine/core/Reflect.h"
#include "game/framework/InjectedMono.h"
#include "game/samples/injection/InputSystem.h"
#include "game/samples/injection/PlayerSingle.h"

namespace samples::injection {

class PlayerMoveController : public InjectedMono {
    SWL_REFLECT(PlayerMoveController);

  public:
    void Update() override;

  private:
    engine::Ref<InputSystem> _inputSystem;  // In
    engine::Ref<PlayerSingle> _player;      // In
};

}  // namespace samples::injection
