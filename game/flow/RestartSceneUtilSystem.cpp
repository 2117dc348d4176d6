/*
 * Registers the component type with no fields or methods.
 */
#include "game/flow/RestartSceneUtilSystem.h"

SWL_TYPE(RestartSceneUtilSystem, engine::Behaviour) {}
