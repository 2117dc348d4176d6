#include "game/flow/ClickTutoralUi.h"

SWL_TYPE(ClickTutoralUi, InjectedMono) {}
