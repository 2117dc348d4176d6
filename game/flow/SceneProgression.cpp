#include "game/flow/SceneProgression.h"

SWL_TYPE(SceneProgression, InjectedMono) {}
