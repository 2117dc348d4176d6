#pragma once
#include "game/framework/InjectedMono.h"

/// The order of scenes and the player's progress.
class SceneProgression : public InjectedMono {
    SWL_REFLECT(SceneProgression);
};
