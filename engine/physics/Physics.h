#pragma once
/// Scene queries and global settings of the physics. Queries see the colliders where the last
/// step found them; Physics::SyncTransforms, or enabling or changing a collider, brings every
/// collider up to its transform's present pose first.
#include <limits>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

struct RaycastHit {
    float distance = 0;
    Vector3 point{0};
    Vector3 normal{0};
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;
};

namespace layers {
inline constexpr int kDefault = 0;
inline constexpr int kIgnoreRaycast = 2;
/// Every layer except the one that ray casts ignore.
inline constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycast);
inline constexpr int kAllLayers = -1;
}  // namespace layers

class Physics {
  public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    /// The nearest collider hit by the ray within maxDistance on the layers of layerMask. A ray
    /// that starts inside a collider does not hit that collider. `direction` need not be unit length.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, int layerMask = layers::kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                        RaycastHit& hit,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                        int layerMask = layers::kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Every collider hit by the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(
        const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
        int layerMask = layers::kDefaultRaycastLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Colliders that overlap the sphere, in the order they were enabled.
    static std::vector<Collider*> OverlapSphere(
        const Vector3& centre, float radius, int layerMask = layers::kAllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const Vector3& centre, float radius,
                            int layerMask = layers::kDefaultRaycastLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    static Vector3 GetGravity();
    static void SetGravity(const Vector3& g);
    /// Whether queries hit triggers when asked with UseGlobal (default true).
    static bool QueriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    /// Layers that never touch each other (symmetric).
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    /// Makes queries see transforms moved since the last step.
    static void SyncTransforms();
};

}  // namespace engine
