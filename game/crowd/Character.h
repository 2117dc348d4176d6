#pragma once
#include "game/framework/InjectedMono.h"

/// Base of the behaviours that stand for a fighting party on the crowd's root.
class Character : public InjectedMono {
    SWL_REFLECT(Character);

  public:
    ~Character() override = 0;
};
