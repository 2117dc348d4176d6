#include "game/track/Factor.h"

#include <cstdint>
#include <limits>

#include "game/audio/SoundBank.h"
#include "game/crowd/PlayerController.h"
#include "game/ui/SoundHandler.h"

void Factor::Play(PlayerController& playerController) {
    const std::int64_t n = playerController.GetCountUnits();
    Spend();
    SoundHandler::Play(Sounds::GateGood);
    // N × (c − 1) in 64 bits, saturated to the int range: the crowd clamps the
    // count it creates.
    const std::int64_t product = n * (static_cast<std::int64_t>(_count) - 1);
    constexpr std::int64_t hi = std::numeric_limits<int>::max();
    constexpr std::int64_t lo = std::numeric_limits<int>::min();
    playerController.AddUnits(static_cast<int>(product > hi ? hi : (product < lo ? lo : product)));
}

SWL_TYPE(Factor, BonusBase) {}
