#pragma once
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "game/framework/ISignal.h"

/// Adds transforms to the camera target group, or removes them.
struct TargetGroupControllerSignal : ISignal {
    TargetGroupControllerSignal() = default;
    TargetGroupControllerSignal(std::vector<engine::Ref<engine::Transform>> targets, bool isAdd)
        : targets(std::move(targets)), isAdd(isAdd) {}

    std::vector<engine::Ref<engine::Transform>> targets;
    bool isAdd = false;
};
