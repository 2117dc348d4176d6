#pragma once
#include "game/track/BonusBase.h"

/// Multiplies the crowd by its operand.
class Factor : public BonusBase {
    SWL_REFLECT(Factor);

  public:
    void Play(PlayerController& playerController) override;
};
