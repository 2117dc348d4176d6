#include "game/flow/FinishLevelHandler.h"

SWL_TYPE(FinishLevelHandler, InjectedMono) {}
