/*
 * Polls the injected input data each frame and calls the matching move methods of the injected
 * player; this object's own transform is not touched.
 */
#include "game/samples/injection/PlayerMoveController.h"

SWL_TYPE(samples::injection::PlayerMoveController, InjectedMono) {
    t.Field("_inputSystem", &samples::injection::PlayerMoveController::_inputSystem, engine::In);
    t.Field("_player", &samples::injection::PlayerMoveController::_player, engine::In);
}

namespace samples::injection {

void PlayerMoveController::Update() {
    const samples::injection::InputData* in = _inputSystem ? _inputSystem->InputData() : nullptr;
    if (!in || !_player)
        return;
    // Separate tests let directions combine: W with D calls both MoveUp and MoveRight in one
    // frame.
    if (in->IsUp)
        _player->MoveUp();
    if (in->IsDown)
        _player->MoveDown();
    if (in->IsLeft)
        _player->MoveLeft();
    if (in->IsRight)
        _player->MoveRight();
}

}  // namespace samples::injection
