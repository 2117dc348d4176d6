/*
 * Forwards physics calls to the PhysicsSystem held by the World, keeping no state of its own.
 * Queries, gravity, the trigger setting and layer rules therefore all act on that one system, and
 * a change made through a setter here goes straight to it.
 */
#include "engine/physics/Physics.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

namespace {

// The system is looked up on each call rather than cached, so no reference held here can outlive
// the World's system.
PhysicsSystem& System() {
    return World::Get().GetSystem<PhysicsSystem>();
}

}  // namespace

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    return System().Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}
// Same query as above with the arguments in another order; both end in the same system call.
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      RaycastHit& hit, QueryTriggerInteraction triggers) {
    return System().Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    // The system call needs somewhere to put the hit; this overload drops it and keeps only the
    // answer.
    RaycastHit hit;
    return System().Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}
std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    return System().RaycastAll(origin, direction, maxDistance, layerMask, triggers);
}
std::vector<Collider*> Physics::OverlapSphere(const Vector3& centre, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    return System().OverlapSphere(centre, radius, layerMask, triggers);
}
bool Physics::CheckSphere(const Vector3& centre, float radius, int layerMask,
                          QueryTriggerInteraction triggers) {
    // Gathers the full list of colliders just to see whether it is empty, so it costs as much as
    // OverlapSphere.
    return !System().OverlapSphere(centre, radius, layerMask, triggers).empty();
}
Vector3 Physics::GetGravity() {
    return System().GetGravity();
}
void Physics::SetGravity(const Vector3& g) {
    System().SetGravity(g);
}
bool Physics::QueriesHitTriggers() {
    return System().QueriesHitTriggers();
}
void Physics::SetQueriesHitTriggers(bool hit) {
    System().SetQueriesHitTriggers(hit);
}
void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    System().IgnoreLayerCollision(layer1, layer2, ignore);
}
bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    return System().GetIgnoreLayerCollision(layer1, layer2);
}
void Physics::SyncTransforms() {
    System().SyncTransforms();
}

}  // namespace engine
