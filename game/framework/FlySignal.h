#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "game/framework/ISignal.h"

/// The crowd starts a jump along a flight path.
struct FlySignal : ISignal {
    FlySignal() = default;
    FlySignal(std::vector<engine::Vector3> position, float limitOfset)
        : position(std::move(position)), limitOfset(limitOfset) {}

    std::vector<engine::Vector3> position;  ///< the flight path's points, in order
    float limitOfset = 0;                   ///< the largest sideways offset while flying
};
