#include "game/track/EnemyPlatform.h"

SWL_TYPE(EnemyPlatform, Obstacle) {}
