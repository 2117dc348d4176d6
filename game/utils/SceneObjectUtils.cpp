#include "game/utils/SceneObjectUtils.h"
