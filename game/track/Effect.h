#pragma once
#include <cstdint>

#include "game/framework/InjectedMono.h"

/// Plays the scene's particle effects on request.
class Effect : public InjectedMono {
    SWL_REFLECT(Effect);

  public:
    enum class EParticle : std::int32_t { UnitDied = 0 };
};
