#include "game/flow/StartMenu.h"

SWL_TYPE(StartMenu, InjectedMono) {}
