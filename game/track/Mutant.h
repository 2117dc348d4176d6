#pragma once
#include "game/framework/InjectedMono.h"

/// The boss at the end of the track.
class Mutant : public InjectedMono {
    SWL_REFLECT(Mutant);
};
