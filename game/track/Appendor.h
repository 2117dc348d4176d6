#pragma once
#include "game/track/BonusBase.h"

/// Adds its operand to the crowd.
class Appendor : public BonusBase {
    SWL_REFLECT(Appendor);

  public:
    void Play(PlayerController& playerController) override;
};
