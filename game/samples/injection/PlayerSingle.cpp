/*
 * Offers four one-direction moves on its own transform, each a single Step with a direction
 * constant; the caller, such as PlayerMoveController, decides when to move.
 */
#include "game/samples/injection/PlayerSingle.h"

#include "game/samples/Directions.h"

SWL_TYPE(samples::injection::PlayerSingle, SingleMono) {
    t.Method("MoveUp", &samples::injection::PlayerSingle::MoveUp);
    t.Method("MoveDown", &samples::injection::PlayerSingle::MoveDown);
    t.Method("MoveLeft", &samples::injection::PlayerSingle::MoveLeft);
    t.Method("MoveRight", &samples::injection::PlayerSingle::MoveRight);
}

namespace samples::injection {

// Each call applies a step of its own, so calling twice in one frame moves twice as far.
void PlayerSingle::MoveUp() {
    Step(*GetTransform(), kUp);
}
void PlayerSingle::MoveDown() {
    Step(*GetTransform(), kDown);
}
void PlayerSingle::MoveLeft() {
    Step(*GetTransform(), kLeft);
}
void PlayerSingle::MoveRight() {
    Step(*GetTransform(), kRight);
}

}  // namespace samples::injection
