#pragma once
#include "engine/core/Math.h"
#include "game/framework/ISignal.h"

/// The landing trigger of a jump was entered.
struct TriggerPlayerConrollerSignal : ISignal {
    TriggerPlayerConrollerSignal() = default;
    explicit TriggerPlayerConrollerSignal(const engine::Vector3& position) : position(position) {}

    engine::Vector3 position{0};  ///< world position of the trigger
};
