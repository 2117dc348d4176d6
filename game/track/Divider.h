#pragma once
#include "game/track/BonusBase.h"

/// Takes the quotient of the crowd by its operand away; the crowd keeps the
/// rest.
class Divider : public BonusBase {
    SWL_REFLECT(Divider);

  public:
    void Play(PlayerController& playerController) override;
};
