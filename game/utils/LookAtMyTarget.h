#pragma once
// A smooth turn toward a point, one step per call.
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

class LookAtMyTarget {
  public:
    LookAtMyTarget() = delete;

    /// Turns lookingTransform from its rotation toward the rotation that looks at target (world up
    /// as up) by the factor rotationDeltaTime, clamped to 0..1: called each frame with speed x frame
    /// time it turns smoothly, a factor of 1 snaps.
    static void LookAtThis(engine::Transform& lookingTransform, const engine::Vector3& target,
                           float rotationDeltaTime);
};
