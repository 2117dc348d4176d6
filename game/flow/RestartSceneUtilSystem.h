#pragma once
// A scene utility placed in scenes for level makers; it has no behaviour in the game.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class RestartSceneUtilSystem : public engine::Behaviour {
    SWL_REFLECT(RestartSceneUtilSystem);
};
