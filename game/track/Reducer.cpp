/*
 * Spends the gate, plays the bad-gate sound and deletes _count units from the crowd.
 */
#include "game/track/Reducer.h"

#include "game/audio/SoundBank.h"
#include "game/crowd/PlayerController.h"
#include "game/ui/SoundHandler.h"

void Reducer::Play(PlayerController& playerController) {
    Spend();
    SoundHandler::Play(Sounds::GateBad);
    playerController.DeleteUnits(_count);
}

SWL_TYPE(Reducer, BonusBase) {}
