/*
 * Both public tests find the collider's lowest point in local space and leave the rest to
 * `GroundTest`, which casts one ray down from there. The capsule is taken to stand along its local
 * y axis.
 */
#include "game/utils/ColliderExtensionMethods.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"

using engine::Vector3;

bool ColliderExtensionMethods::IsGrounded(const engine::CapsuleCollider& collider, float slopeLimit) {
    // A capsule is never shorter than its two caps: radius 0.5 with height 0.6 counts as height 1.
    const float h = std::max(2 * collider.GetRadius(), collider.GetHeight());
    return GroundTest(collider, collider.GetCenter() - Vector3(0, 1, 0) * h * 0.5f, collider.GetRadius(),
                      slopeLimit);
}

bool ColliderExtensionMethods::IsGrounded(const engine::SphereCollider& collider, float slopeLimit) {
    return GroundTest(collider, collider.GetCenter() - Vector3(0, 1, 0) * collider.GetRadius(),
                      collider.GetRadius(), slopeLimit);
}

bool ColliderExtensionMethods::GroundTest(const engine::Collider& collider, const Vector3& localBottom,
                                          float radius, float slopeLimit) {
    const engine::Transform& t = *collider.GetTransform();
    const Vector3 bottom = t.TransformPoint(localBottom);
    // The radius as a vector through the whole transform, scale included.
    const float r = glm::length(Vector3(t.LocalToWorld() * engine::Vector4(radius, 0, 0, 0)));
    const Vector3 up = t.Up();

    engine::RaycastHit hit;
    // The small lift keeps the ray from starting exactly on the ground it should hit.
    if (!engine::Physics::Raycast(bottom + up * 0.01f, -up, hit, 5 * r,
                                  engine::layers::kDefaultRaycastLayers))
        return false;
    const float a = engine::math::Angle(hit.normal, up);
    // Written as a negation so that an angle that is not a number fails as well.
    if (!(a < slopeLimit))
        return false;
    // A ball resting on a slope has its lowest point above the ground by r / cos(a) - r. For r =
    // 0.5 at 45 degrees that is about 0.207, so the limit is 0.227; the 0.02 covers the 0.01 lift
    // and leaves 0.01 to spare.
    return hit.distance < r / std::cos(a * std::numbers::pi_v<float> / 180.0f) - r + 0.02f;
}
