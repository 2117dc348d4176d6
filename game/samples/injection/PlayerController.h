#pragma once
// The injection sample's controller: it receives the scene's input service through a marked field
// and moves its own object while W, S, A or D is held. Not the crowd's controller.
#include "engine/core/Reflect.h"
#include "game/framework/InjectedMono.h"
#include "game/samples/injection/InputSystem.h"

namespace samples::injection {

class PlayerController : public InjectedMono {
    SWL_REFLECT(PlayerController);

  public:
    void Update() override;

  private:
    engine::Ref<InputSystem> _inputSystem;  // In
};

}  // namespace samples::injection
