#pragma once
#include "game/track/BonusBase.h"

/// Removes its operand from the back of the crowd; the level is lost when
/// nothing is left.
class Reducer : public BonusBase {
    SWL_REFLECT(Reducer);

  public:
    void Play(PlayerController& playerController) override;
};
