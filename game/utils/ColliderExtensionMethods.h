#pragma once
// Ground tests for capsule and sphere colliders (see ExtensionMethods.h for how the groups are
// written).
#include "engine/physics/Collider.h"

class ColliderExtensionMethods {
  public:
    ColliderExtensionMethods() = delete;

    /// True when a ray cast down (along the transform's -up) from just above the collider's bottom
    /// point meets ground whose slope is below slopeLimit degrees close enough under it: the hit
    /// distance must be below r / cos(slope) - r + 0.02, r being the radius scaled along the
    /// collider's local x axis. The ray skips the ignore-ray-cast layer; whether it hits triggers
    /// follows the global physics setting.
    static bool IsGrounded(const engine::CapsuleCollider& collider, float slopeLimit = 45);
    static bool IsGrounded(const engine::SphereCollider& collider, float slopeLimit = 45);

  private:
    static bool GroundTest(const engine::Collider& collider, const engine::Vector3& localBottom, float radius,
                           float slopeLimit);
};
