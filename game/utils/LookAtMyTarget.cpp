/*
 * Turns a transform part of the way toward a point.
 */
#include "game/utils/LookAtMyTarget.h"

void LookAtMyTarget::LookAtThis(engine::Transform& lookingTransform, const engine::Vector3& target,
                                float rotationDeltaTime) {
    const engine::Vector3 d = target - lookingTransform.GetPosition();
    const engine::Quaternion goal = engine::math::LookRotation(d, engine::math::Up);
    // Each call covers a fraction of the remaining turn: at 0.1, 90 degrees become 81, then 72.9.
    lookingTransform.SetRotation(
        engine::math::Slerp(lookingTransform.GetRotation(), goal, engine::math::Clamp01(rotationDeltaTime)));
}
