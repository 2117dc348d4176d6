#pragma once
/// The physics of one world. Created on first use (World::Get().GetSystem<PhysicsSystem>(), which
/// every collider, body and joint does when enabled).
///
/// Each fixed step:
///  1. pending MovePosition/MoveRotation are applied to the transforms;
///  2. when any dynamic body exists, the simulation (Bullet) steps: transforms moved by game code
///     are taken over first, dynamic bodies write their pose back afterwards (parents before
///     children);
///  3. the contact pass finds which colliders touch;
///  4. trigger and collision exits, then entries, are delivered in the order of the pairs' ids
///     (colliders are numbered as they are first enabled), first to the lower id's side, then to
///     the other. Each side's calls go to the components of the collider's object and, where the
///     collider's body sits on another object, to that object's components too.
///
/// Which pairs report: a trigger and any collider, or two solid colliders, as long as at least
/// one of the two belongs to a body, they belong to different bodies and their layers meet.
/// Two colliders without a body never report: neither is moved by physics.
///
/// During delivery a callback may destroy objects, disable colliders or deactivate objects: calls
/// still due to a collider that went away are dropped, and every pair that ends because a
/// collider was disabled, deactivated or destroyed gets its exit at once (within the delivery if
/// one is running), while the collider still exists. A component only hears calls while it is
/// enabled on an active object.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactPass.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

class btRigidBody;

namespace engine {

class Rigidbody;
class CharacterJoint;

class PhysicsSystem : public EngineSystem {
  public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    void OnFixedStep(float dt) override;
    void OnSceneUnloading() override;
    int Order() const override { return -100; }

    /// Runs one step as the world would (tests and benchmarks).
    void Step(float dt) { OnFixedStep(dt); }

    // --- Settings ---
    Vector3 GetGravity() const { return gravity_; }
    void SetGravity(const Vector3& g);
    bool QueriesHitTriggers() const { return queriesHitTriggers_; }
    void SetQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }
    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool GetIgnoreLayerCollision(int a, int b) const;
    /// Grid cell of the contact pass (see ContactPass); about twice a crowd unit's width is good.
    void SetCellSize(float size) { pass_.SetCellSize(size); }
    ContactPass& GetContactPass() { return pass_; }

    // --- Queries (see Physics) ---
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                 int layerMask, QueryTriggerInteraction triggers);
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                       int layerMask, QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapSphere(const Vector3& centre, float radius, int layerMask,
                                         QueryTriggerInteraction triggers);
    void SyncTransforms();

    /// Colliders currently registered (enabled on active objects).
    std::size_t ColliderCount() const;
    std::size_t DynamicBodyCount() const;
    /// Bodies the simulation carried in the last step (dynamic ones and those near them).
    std::size_t SimulatedBodyCount() const;
    /// Touching pairs after the last step.
    std::size_t PairCount() const { return pass_.PairCount(); }
    /// The world shape of a registered collider as of the last step or sync, else nullptr.
    const geom::WorldShape* ShapeOf(const Collider& c) const;

  private:
    // --- Called by the components only (friends below) ---
    friend class Collider;
    friend class Rigidbody;
    friend class CharacterJoint;
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void ColliderChanged(Collider& c);
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);
    void BodyChanged(Rigidbody& b);
    /// MovePosition/MoveRotation was called: the body's move is applied at the next step.
    void MoveRequested(Rigidbody& b);
    void AddJoint(CharacterJoint& j);
    void RemoveJoint(CharacterJoint& j);
    void JointChanged(CharacterJoint& j);

    Vector3 BodyVelocity(const Rigidbody& b) const;
    void SetBodyVelocity(Rigidbody& b, const Vector3& v);
    Vector3 BodyAngularVelocity(const Rigidbody& b) const;
    void SetBodyAngularVelocity(Rigidbody& b, const Vector3& w);
    void AddBodyForce(Rigidbody& b, const Vector3& force, const Vector3* position, ForceMode mode);
    void AddBodyTorque(Rigidbody& b, const Vector3& torque, ForceMode mode);
    void SleepBody(Rigidbody& b, bool sleep);
    bool BodySleeping(const Rigidbody& b) const;

    struct Bullet;
    struct ColliderRec;
    struct BodyRec;
    struct JointRec;
    struct Delivery;

    Rigidbody* FindOwner(const Collider& c) const;
    void SettleVelocity(const BodyRec& rec) const;
    /// With `recordPoses` (once a step), also takes the pose of each body that follows its
    /// transform and owns the collider on its own object.
    void UpdateShapes(bool all, bool recordPoses = false);
    void RecordPose(BodyRec& rec, const Transform& t);
    void RecordRemainingPoses();
    void ApplyMoves();
    void SetOwner(ColliderRec& rec, Rigidbody* owner);
    // The step's parts, in the order OnFixedStep runs them (see the top of this file).
    bool WakeMovedBodies();
    void WakeJoinedBodies();
    void SyncStillColliders();
    void MarkBodiesNearDynamic(float dt);
    bool BuildReachGrid(float dt, Vector3& allLo, Vector3& allHi);
    void MarkBodiesInReach(const Vector3& allLo, const Vector3& allHi);
    void SyncBodies(float dt);
    void SyncBody(BodyRec& rec, float dt);
    void FormJoints();
    void FormJoint(JointRec& j);
    void WriteBack();
    void FindContacts();
    void RetireFallenBodies();
    void Rouse(BodyRec& rec);
    /// Takes out of the simulation the joints that hold this body (they are made again when needed).
    void DropJointsOf(const btRigidBody& body);
    void DeliverQueue();
    bool TakeUndelivered(std::uint64_t key);
    void DeliverSide(Collider& self, Collider& other, bool enter, bool trigger);
    void QueueRemoval(const std::vector<ContactPair>& removed, Collider& gone);
    Collider* ById(std::uint32_t id) const;
    /// Ids order colliders by creation (query results, ties); 0 means "none yet" and is never given.
    std::uint32_t NextId() {
        if (nextId_ == 0)
            nextId_ = 1;
        return nextId_++;
    }
    bool QueryAccepts(std::size_t i, int layerMask, QueryTriggerInteraction triggers) const;
    template <class F>
    void ForCandidates(const Vector3& lo, const Vector3& hi, F&& f) const;

    Vector3 gravity_{0, -9.81f, 0};
    bool queriesHitTriggers_ = true;
    float lastDt_ = 0.02f;
    ContactPass pass_;
    std::uint32_t nextId_ = 1;
    std::uint32_t step_ = 0;         // counts steps (wraps)
    std::uint64_t layersRead_ = 0;   // GameObject::LayerChanges() at the last step's shape pass
    std::vector<Rigidbody*> moves_;  // bodies with a move to apply at the next step
    bool gridValid_ = false;
    bool shapesStale_ = false;

    std::vector<ColliderRec> colliders_;
    // Registered colliders only: ids only ever grow, so a table indexed by id would grow with every
    // collider a long session ever made.
    std::unordered_map<std::uint32_t, std::int32_t> slotById_;
    std::vector<geom::WorldShape> shapes_;
    std::vector<ContactFilter> filters_;
    std::vector<BodyRec> bodies_;
    std::vector<std::unique_ptr<JointRec>> joints_;
    std::vector<ContactPair> entered_, exited_, removed_;
    std::vector<Delivery> queue_;
    std::vector<std::uint64_t> undeliveredEntries_;  // this step's entries, sorted by key
    std::vector<std::uint8_t> undelivered_;          // 1 while the entry is still to be delivered
    bool delivering_ = false;
    std::unique_ptr<Bullet> bullet_;

    // A dynamic body whose colliders all lie this far below the lowest solid collider not carried
    // by the simulation, and that is not rising, has fallen off the world and sleeps there.
    static constexpr float kFallMargin = 50.0f;
    // Scratch of MarkBodiesNearDynamic: each simulated collider's reach, binned by cells of this size.
    static constexpr float kNearCell = 4.0f;
    struct NearBox {
        Vector3 lo, hi;
    };
    struct NearCell {
        std::uint64_t key;
        std::uint32_t box;
    };
    bool roused_ = false;  // a fallen body woke since the last step
    std::vector<NearBox> near_;
    std::vector<NearCell> nearCells_;
    std::vector<std::uint32_t> nearWide_;
};

}  // namespace engine
