#include "game/track/Coin.h"

SWL_TYPE(Coin, InjectedMono) {}
