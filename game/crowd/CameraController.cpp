#include "game/crowd/CameraController.h"

SWL_TYPE(CameraController, InjectedMono) {}
