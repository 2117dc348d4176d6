#pragma once
#include "game/framework/InjectedMono.h"

/// A track object that reacts when a unit bumps into it.
class Obstacle : public InjectedMono {
    SWL_REFLECT(Obstacle);
};
