#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "game/framework/ISignal.h"

/// The crowd takes a turn along a path.
struct TurnSignal : ISignal {
    TurnSignal() = default;
    TurnSignal(std::vector<engine::Vector3> arr, const engine::Vector3& direction)
        : arr(std::move(arr)), direction(direction) {}

    std::vector<engine::Vector3> arr;  ///< the turn's path points, in order
    engine::Vector3 direction{0};      ///< forward after the turn
};
