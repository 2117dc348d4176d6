#include "game/track/Mutant.h"

SWL_TYPE(Mutant, InjectedMono) {}
