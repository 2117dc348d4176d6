#include "game/track/Obstacle.h"

SWL_TYPE(Obstacle, InjectedMono) {}
