#include "game/track/Effect.h"

SWL_TYPE(Effect, InjectedMono) {}
