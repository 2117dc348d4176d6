/*
 * Spends the gate before it plays the good-gate sound and adds the operand to the crowd.
 */
#include "game/track/Appendor.h"

#include "game/audio/SoundBank.h"
#include "game/crowd/PlayerController.h"
#include "game/ui/SoundHandler.h"

void Appendor::Play(PlayerController& playerController) {
    Spend();
    SoundHandler::Play(Sounds::GateGood);
    playerController.AddUnits(_count);
}

SWL_TYPE(Appendor, BonusBase) {}
