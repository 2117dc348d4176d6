#pragma once
// The four directions the movement samples step in, in world space, and the step itself.
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace samples {

inline const engine::Vector3 kUp{0, 1, 0};
inline const engine::Vector3 kDown{0, -1, 0};
inline const engine::Vector3 kLeft{-1, 0, 0};
inline const engine::Vector3 kRight{1, 0, 0};

/// Moves the transform by one unit per second along a world direction, for this frame.
inline void Step(engine::Transform& tr, const engine::Vector3& direction) {
    tr.SetPosition(tr.GetPosition() + direction * engine::Time::DeltaTime());
}

/// Steps for each held direction in the order up, down, left, right.
inline void StepHeld(engine::Transform& tr, bool up, bool down, bool left, bool right) {
    if (up)
        Step(tr, kUp);
    if (down)
        Step(tr, kDown);
    if (left)
        Step(tr, kLeft);
    if (right)
        Step(tr, kRight);
}

}  // namespace samples
