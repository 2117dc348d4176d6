#include "game/track/Appendor.h"

#include "game/crowd/PlayerController.h"

void Appendor::Play(PlayerController& playerController) {
    Spend();
    playerController.AddUnits(_count);
}

SWL_TYPE(Appendor, BonusBase) {}
