#include "game/track/Divider.h"

#include "game/audio/SoundBank.h"
#include "game/crowd/PlayerController.h"
#include "game/ui/SoundHandler.h"

void Divider::Play(PlayerController& playerController) {
    const int n = playerController.GetCountUnits();
    Spend();
    SoundHandler::Play(Sounds::GateBad);
    // No division by zero: a zero operand removes nothing.
    playerController.DeleteUnits(_count == 0 ? 0 : n / _count);
}

SWL_TYPE(Divider, BonusBase) {}
