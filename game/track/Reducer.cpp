#include "game/track/Reducer.h"

#include "game/crowd/PlayerController.h"

void Reducer::Play(PlayerController& playerController) {
    Spend();
    playerController.DeleteUnits(_count);
}

SWL_TYPE(Reducer, BonusBase) {}
