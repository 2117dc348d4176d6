#pragma once
#include "game/track/Obstacle.h"

/// A platform of enemies that fights the crowd.
class EnemyPlatform : public Obstacle {
    SWL_REFLECT(EnemyPlatform);
};
