#include "engine/physics/PhysicsSystem.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefetch.h"
#include "engine/core/Transform.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

btVector3 ToBt(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
Vector3 FromBt(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
btQuaternion ToBt(const Quaternion& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}

Vector3 LinearMask(RigidbodyConstraints c) {
    return Vector3(HasAny(c, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
                   HasAny(c, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
                   HasAny(c, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f);
}
Vector3 AngularMask(RigidbodyConstraints c) {
    return Vector3(HasAny(c, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
                   HasAny(c, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
                   HasAny(c, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f);
}

// A Bullet shape and its placement for a world shape.
std::unique_ptr<btCollisionShape> MakeShape(const geom::WorldShape& s, btTransform& placement) {
    placement.setIdentity();
    if (s.kind == geom::ShapeKind::Box) {
        placement.setOrigin(ToBt(s.a));
        btMatrix3x3 basis(s.axis[0].x, s.axis[1].x, s.axis[2].x, s.axis[0].y, s.axis[1].y, s.axis[2].y,
                          s.axis[0].z, s.axis[1].z, s.axis[2].z);
        placement.setBasis(basis);
        auto box = std::make_unique<btBoxShape>(ToBt(glm::max(s.half, Vector3(1e-3f))));
        return box;
    }
    Vector3 d = s.b - s.a;
    float len = glm::length(d);
    placement.setOrigin(ToBt((s.a + s.b) * 0.5f));
    float r = std::max(s.radius, 1e-3f);
    if (len < 1e-5f)
        return std::make_unique<btSphereShape>(r);
    Quaternion q = glm::rotation(Vector3(0, 1, 0), d / len);
    placement.setRotation(ToBt(q));
    return std::make_unique<btCapsuleShape>(r, len);
}

std::uint64_t ShapeSignature(const geom::WorldShape& s) {
    // Size only: a change of size or kind rebuilds the Bullet shape, a move does not.
    auto q = [](float v) { return std::uint64_t(std::llround(double(v) * 1000.0)) & 0xffffu; };
    if (s.kind == geom::ShapeKind::Box)
        return (1ull << 63) | (q(s.half.x) << 32) | (q(s.half.y) << 16) | q(s.half.z);
    return (q(glm::length(s.b - s.a)) << 16) | q(s.radius);
}

btTransform PoseOf(const Transform& t) {
    btTransform x;
    x.setOrigin(ToBt(t.GetPosition()));
    x.setRotation(ToBt(t.GetRotation()));
    return x;
}

int Depth(const GameObject* g) {
    int d = 0;
    for (Transform* p = g->GetTransform()->GetParent(); p; p = p->GetParent())
        ++d;
    return d;
}

}  // namespace

// ------------------------------------------------------------------ records

struct PhysicsSystem::ColliderRec {
    Collider* collider = nullptr;
    // The collider's transform and object never change: kept here, the step reads them without
    // a trip through the collider first.
    Transform* transform = nullptr;
    GameObject* object = nullptr;
    std::uint32_t id = 0;
    // What the collider's values were when last marked changed: a step does not visit the
    // collider itself while they stay.
    Collider::LocalShape local;
    Collider::CapsuleAxes axes;  // of `local`, under the last matrix placed
    bool trigger = false;
    bool layerRead = false;  // by a step, since the collider was enabled
    std::uint32_t tfVersion = 0;
    bool shapeDirty = true;
    Rigidbody* owner = nullptr;
    bool ownerStale = true;  // a body came or went where it may own this collider
    // Of the owner, so that the step need not visit it: its slot (kept when bodies move up in
    // the table), its id, and whether it sits on the collider's own object (then its pose is
    // the transform the step reads for the shape anyway).
    std::int32_t ownerSlot = -1;
    std::uint32_t ownerId = 0;
    bool ownerOnSelf = false;
    std::uint32_t ownerVersion = 0;
    // A still solid collider's own Bullet object (only while the simulation runs).
    std::unique_ptr<btCollisionShape> btShape;
    std::unique_ptr<btCollisionObject> btObject;
    std::uint64_t btSignature = 0;
    std::uint32_t btVersion = 0;
};

struct PhysicsSystem::BodyRec {
    Rigidbody* body = nullptr;
    // The body's IsDynamic(), kept up to date by BodyChanged: the step's loops over all bodies
    // read it here instead of visiting each body.
    bool dynamic = false;
    bool moveQueued = false;     // in moves_
    std::uint32_t poseStep = 0;  // the step whose pose lastPos holds
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> childShapes;
    std::unique_ptr<btRigidBody> bt;
    std::uint64_t signature = ~0ull;
    bool wasDynamic = false;
    bool inWorld = false;  // in Bullet's world (a body that follows its transform only when near)
    bool nearDynamic = false;
    // Fell far below everything it could land on: out of the simulation, asleep, until game code
    // moves it, pushes it or wakes it (see RetireFallenBodies).
    bool fallen = false;
    // Seen above that line since it last woke: only a body that falls past it is put to sleep,
    // not one that game code woke down there.
    bool aboveLine = false;
    std::uint32_t tfVersion = 0;  // after the last write-back
    bool hasLast = false;
    Vector3 lastPos{0};
    Quaternion lastRot{1, 0, 0, 0};
    // A body that follows its transform gets its velocity from the last step's move, derived
    // when someone asks (most never do): the pose before that move and the step's length.
    mutable bool velocityPending = false;
    Vector3 fromPos{0};
    Quaternion fromRot{1, 0, 0, 0};
    float velocityDt = 0;
    std::vector<std::uint32_t> colliders;  // slots, rebuilt each simulated step
};

struct PhysicsSystem::JointRec {
    CharacterJoint* joint = nullptr;
    std::unique_ptr<btConeTwistConstraint> bt;
    bool formed = false;  // frames computed once, kept while the same bodies are joined
    Rigidbody* formedA = nullptr;
    Rigidbody* formedB = nullptr;
    btTransform frameA, frameB;
};

struct PhysicsSystem::Delivery {
    ContactPair pair;
    bool enter = false;
    Ref<Collider> a, b;
    // A side whose collider goes with its destroyed object hears nothing more.
    bool muteA = false, muteB = false;
};

struct PhysicsSystem::Bullet {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
};

// Collision groups: still and kinematic things only need to meet dynamic bodies.
constexpr int kGroupDynamic = 1, kGroupStill = 2;

// ------------------------------------------------------------------ setup

PhysicsSystem::PhysicsSystem() : bullet_(std::make_unique<Bullet>()) {
    bullet_->world.setGravity(ToBt(gravity_));
}

PhysicsSystem::~PhysicsSystem() {
    // Constraints first, then bodies, then still objects: Bullet keeps raw pointers between them.
    for (auto& j : joints_) {
        if (j->bt)
            bullet_->world.removeConstraint(j->bt.get());
        if (j->joint)
            j->joint->slot_ = -1;
    }
    joints_.clear();
    for (auto& b : bodies_) {
        if (b.bt && b.inWorld)
            bullet_->world.removeRigidBody(b.bt.get());
        b.body->slot_ = -1;
    }
    bodies_.clear();
    for (auto& c : colliders_) {
        if (c.btObject)
            bullet_->world.removeCollisionObject(c.btObject.get());
        c.collider->slot_ = -1;
    }
    colliders_.clear();
}

void PhysicsSystem::SetGravity(const Vector3& g) {
    gravity_ = g;
    bullet_->world.setGravity(ToBt(g));
    for (auto& b : bodies_) {
        Rouse(b);
        if (b.bt) {
            b.bt->setGravity(b.body->_useGravity ? ToBt(g) : btVector3(0, 0, 0));
            b.bt->activate(true);
        }
    }
}

void PhysicsSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
    a &= 31;
    b &= 31;
    std::uint32_t ma = pass_.LayerMask(a), mb = pass_.LayerMask(b);
    if (ignore) {
        ma &= ~(1u << b);
        mb &= ~(1u << a);
    } else {
        ma |= 1u << b;
        mb |= 1u << a;
    }
    pass_.SetLayerMask(a, ma);
    pass_.SetLayerMask(b, a == b ? ma : mb);
}

bool PhysicsSystem::GetIgnoreLayerCollision(int a, int b) const {
    return !((const_cast<ContactPass&>(pass_).LayerMask(a & 31) >> (b & 31)) & 1u);
}

std::size_t PhysicsSystem::ColliderCount() const {
    return colliders_.size();
}

std::size_t PhysicsSystem::DynamicBodyCount() const {
    std::size_t n = 0;
    for (auto& b : bodies_)
        n += b.body->IsDynamic() ? 1 : 0;
    return n;
}

std::size_t PhysicsSystem::SimulatedBodyCount() const {
    std::size_t n = 0;
    for (auto& b : bodies_)
        n += b.bt && b.inWorld ? 1 : 0;
    return n;
}

void PhysicsSystem::OnSceneUnloading() {
    // The whole scene goes: no exits for pairs that end with it.
    pass_.Clear();
    queue_.clear();
    undeliveredEntries_.clear();
    undelivered_.clear();
}

// ------------------------------------------------------------------ registration

void PhysicsSystem::AddCollider(Collider& c) {
    if (c.slot_ >= 0)
        return;
    if (c.id_ == 0)
        c.id_ = NextId();
    c.slot_ = std::int32_t(colliders_.size());
    ColliderRec rec;
    rec.collider = &c;
    rec.transform = c.GetTransform();
    rec.object = c.GetGameObject();
    rec.id = c.id_;
    colliders_.push_back(std::move(rec));
    shapes_.push_back(c.shape_);
    filters_.emplace_back();
    slotById_[c.id_] = c.slot_;
    gridValid_ = false;
    shapesStale_ = true;
}

void PhysicsSystem::RemoveCollider(Collider& c) {
    if (c.slot_ < 0)
        return;
    std::uint32_t slot = std::uint32_t(c.slot_);
    ColliderRec& rec = colliders_[slot];
    c.shape_ = shapes_[slot];
    if (rec.btObject)
        bullet_->world.removeCollisionObject(rec.btObject.get());
    if (rec.owner && rec.owner->slot_ >= 0)
        bodies_[std::size_t(rec.owner->slot_)].signature = ~0ull;
    std::size_t last = colliders_.size() - 1;
    if (slot != last) {
        colliders_[slot] = std::move(colliders_[last]);
        shapes_[slot] = shapes_[last];
        filters_[slot] = filters_[last];
        colliders_[slot].collider->slot_ = std::int32_t(slot);
        slotById_[colliders_[slot].collider->id_] = std::int32_t(slot);
    }
    colliders_.pop_back();
    shapes_.pop_back();
    filters_.pop_back();
    slotById_.erase(c.id_);
    c.slot_ = -1;
    gridValid_ = false;

    removed_.clear();
    pass_.Remove(c.id_, removed_);
    QueueRemoval(removed_, c);
}

void PhysicsSystem::ColliderChanged(Collider& c) {
    if (c.slot_ < 0)
        return;
    colliders_[std::size_t(c.slot_)].shapeDirty = true;
    shapesStale_ = true;
    if (Rigidbody* o = colliders_[std::size_t(c.slot_)].owner; o && o->slot_ >= 0)
        bodies_[std::size_t(o->slot_)].signature = ~0ull;
}

void PhysicsSystem::AddBody(Rigidbody& b) {
    if (b.slot_ >= 0)
        return;
    if (b.id_ == 0)
        b.id_ = NextId();
    b.slot_ = std::int32_t(bodies_.size());
    BodyRec rec;
    rec.body = &b;
    rec.dynamic = b.IsDynamic();
    rec.lastPos = b.GetTransform()->GetPosition();
    rec.lastRot = b.GetTransform()->GetRotation();
    rec.hasLast = true;
    bodies_.push_back(std::move(rec));
    if (b.hasMovePosition_ || b.hasMoveRotation_)
        MoveRequested(b);
    // Only colliders on the body's object and below it can have it as their nearest body.
    for (Collider* c : b.GetGameObject()->GetComponentsInChildren<Collider>(true))
        if (c->slot_ >= 0)
            colliders_[std::size_t(c->slot_)].ownerStale = true;
}

void PhysicsSystem::RemoveBody(Rigidbody& b) {
    if (b.slot_ < 0)
        return;
    std::size_t slot = std::size_t(b.slot_);
    BodyRec& rec = bodies_[slot];
    SettleVelocity(rec);
    // Keep what the simulation knew, so a body that comes back carries on.
    if (rec.bt) {
        b.velocity_ = FromBt(rec.bt->getLinearVelocity());
        b.angularVelocity_ = FromBt(rec.bt->getAngularVelocity());
        DropJointsOf(*rec.bt);
        if (rec.inWorld)
            bullet_->world.removeRigidBody(rec.bt.get());
    }
    if (rec.moveQueued)
        moves_.erase(std::find(moves_.begin(), moves_.end(), &b));
    Rigidbody* moved = nullptr;  // the last body, which takes the slot
    if (slot != bodies_.size() - 1) {
        bodies_[slot] = std::move(bodies_.back());
        moved = bodies_[slot].body;
        moved->slot_ = std::int32_t(slot);
    }
    bodies_.pop_back();
    b.slot_ = -1;
    // Its colliders look again for the nearest body (one further up, or none).
    for (auto& c : colliders_)
        if (c.owner == &b) {
            SetOwner(c, nullptr);
            c.ownerStale = true;
        } else if (c.owner == moved && moved) {
            c.ownerSlot = std::int32_t(slot);
        }
}

void PhysicsSystem::MoveRequested(Rigidbody& b) {
    // A body not (or not here) enabled has its move applied once it is enabled.
    if (b.slot_ < 0 || std::size_t(b.slot_) >= bodies_.size() || bodies_[std::size_t(b.slot_)].body != &b)
        return;
    BodyRec& rec = bodies_[std::size_t(b.slot_)];
    if (!rec.moveQueued) {
        rec.moveQueued = true;
        moves_.push_back(&b);
    }
}

void PhysicsSystem::SetOwner(ColliderRec& rec, Rigidbody* owner) {
    rec.owner = owner;
    rec.ownerSlot = owner ? owner->slot_ : -1;
    rec.ownerId = owner ? owner->id_ : 0;
    rec.ownerOnSelf = owner && owner->GetGameObject() == rec.object;
}

void PhysicsSystem::BodyChanged(Rigidbody& b) {
    if (b.slot_ < 0)
        return;
    BodyRec& rec = bodies_[std::size_t(b.slot_)];
    rec.signature = ~0ull;
    rec.dynamic = b.IsDynamic();
}

void PhysicsSystem::AddJoint(CharacterJoint& j) {
    if (j.slot_ >= 0)
        return;
    j.slot_ = std::int32_t(joints_.size());
    auto rec = std::make_unique<JointRec>();
    rec->joint = &j;
    joints_.push_back(std::move(rec));
}

void PhysicsSystem::RemoveJoint(CharacterJoint& j) {
    if (j.slot_ < 0)
        return;
    std::size_t slot = std::size_t(j.slot_);
    if (joints_[slot]->bt)
        bullet_->world.removeConstraint(joints_[slot]->bt.get());
    if (slot != joints_.size() - 1) {
        joints_[slot] = std::move(joints_.back());
        joints_[slot]->joint->slot_ = std::int32_t(slot);
    }
    joints_.pop_back();
    j.slot_ = -1;
}

void PhysicsSystem::JointChanged(CharacterJoint& j) {
    if (j.slot_ < 0)
        return;
    JointRec& rec = *joints_[std::size_t(j.slot_)];
    if (rec.bt) {
        bullet_->world.removeConstraint(rec.bt.get());
        rec.bt.reset();
    }
    rec.formed = false;
}

const geom::WorldShape* PhysicsSystem::ShapeOf(const Collider& c) const {
    const std::size_t slot = std::size_t(c.slot_);
    if (c.slot_ < 0 || slot >= colliders_.size() || colliders_[slot].collider != &c)
        return nullptr;
    return &shapes_[slot];
}

Collider* PhysicsSystem::ById(std::uint32_t id) const {
    auto it = slotById_.find(id);
    if (it == slotById_.end())
        return nullptr;
    return colliders_[std::size_t(it->second)].collider;
}

Rigidbody* PhysicsSystem::FindOwner(const Collider& c) const {
    // The nearest enabled body on the collider's object or an ancestor.
    for (Transform* t = c.GetTransform(); t; t = t->GetParent())
        for (auto& comp : t->GetGameObject()->Components())
            if (comp->GetType().IsA(&TypeOf<Rigidbody>()) && static_cast<Rigidbody*>(comp.get())->slot_ >= 0)
                return static_cast<Rigidbody*>(comp.get());
    return nullptr;
}

// ------------------------------------------------------------------ body state

void PhysicsSystem::DropJointsOf(const btRigidBody& body) {
    for (auto& j : joints_)
        if (j->bt && (&j->bt->getRigidBodyA() == &body || &j->bt->getRigidBodyB() == &body)) {
            bullet_->world.removeConstraint(j->bt.get());
            j->bt.reset();
        }
}

void PhysicsSystem::Rouse(BodyRec& rec) {
    if (rec.fallen) {
        rec.fallen = false;
        roused_ = true;
    }
}

void PhysicsSystem::SettleVelocity(const BodyRec& rec) const {
    if (!rec.velocityPending)
        return;
    rec.velocityPending = false;
    Rigidbody& b = *rec.body;
    const float dt = rec.velocityDt;
    b.velocity_ = (rec.lastPos - rec.fromPos) / dt;
    Quaternion dq = rec.lastRot * glm::inverse(rec.fromRot);
    if (dq.w < 0)
        dq = -dq;
    float angle = 2.0f * std::acos(std::clamp(dq.w, -1.0f, 1.0f));
    Vector3 axis(dq.x, dq.y, dq.z);
    float len = glm::length(axis);
    b.angularVelocity_ = len > 1e-6f ? axis / len * (angle / dt) : Vector3(0);
}

Vector3 PhysicsSystem::BodyVelocity(const Rigidbody& b) const {
    if (b.slot_ >= 0) {
        const BodyRec& rec = bodies_[std::size_t(b.slot_)];
        SettleVelocity(rec);
        if (rec.bt && b.IsDynamic())
            return FromBt(rec.bt->getLinearVelocity());
    }
    return b.velocity_;
}

void PhysicsSystem::SetBodyVelocity(Rigidbody& b, const Vector3& v) {
    if (b.slot_ >= 0) {
        SettleVelocity(bodies_[std::size_t(b.slot_)]);
        Rouse(bodies_[std::size_t(b.slot_)]);
    }
    Vector3 masked = v * LinearMask(b._constraints);
    b.velocity_ = masked;
    if (b.slot_ >= 0)
        if (auto& bt = bodies_[std::size_t(b.slot_)].bt; bt && b.IsDynamic()) {
            bt->setLinearVelocity(ToBt(masked));
            bt->activate(true);
        }
}

Vector3 PhysicsSystem::BodyAngularVelocity(const Rigidbody& b) const {
    if (b.slot_ >= 0) {
        const BodyRec& rec = bodies_[std::size_t(b.slot_)];
        SettleVelocity(rec);
        if (rec.bt && b.IsDynamic())
            return FromBt(rec.bt->getAngularVelocity());
    }
    return b.angularVelocity_;
}

void PhysicsSystem::SetBodyAngularVelocity(Rigidbody& b, const Vector3& w) {
    if (b.slot_ >= 0) {
        SettleVelocity(bodies_[std::size_t(b.slot_)]);
        Rouse(bodies_[std::size_t(b.slot_)]);
    }
    Vector3 masked = w * AngularMask(b._constraints);
    b.angularVelocity_ = masked;
    if (b.slot_ >= 0)
        if (auto& bt = bodies_[std::size_t(b.slot_)].bt; bt && b.IsDynamic()) {
            bt->setAngularVelocity(ToBt(masked));
            bt->activate(true);
        }
}

void PhysicsSystem::AddBodyForce(Rigidbody& b, const Vector3& force, const Vector3* position,
                                 ForceMode mode) {
    if (!b.IsDynamic())
        return;  // a body that follows its transform takes no forces
    const float mass = b._mass > 0 ? b._mass : 1.0f;
    if (b.slot_ >= 0)
        Rouse(bodies_[std::size_t(b.slot_)]);
    btRigidBody* bt = b.slot_ >= 0 ? bodies_[std::size_t(b.slot_)].bt.get() : nullptr;
    Vector3 rel = position ? *position - b.GetPosition() : Vector3(0);
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Acceleration: {
            Vector3 f = mode == ForceMode::Force ? force : force * mass;
            b.pendingForce_ += f;
            if (position)
                b.pendingTorque_ += glm::cross(rel, f);
            break;
        }
        case ForceMode::Impulse:
        case ForceMode::VelocityChange: {
            Vector3 j = mode == ForceMode::Impulse ? force : force * mass;
            if (bt) {
                bt->activate(true);
                if (position)
                    bt->applyImpulse(ToBt(j), ToBt(rel));
                else
                    bt->applyCentralImpulse(ToBt(j));
            } else {
                b.velocity_ += (j / mass) * LinearMask(b._constraints);
            }
            break;
        }
    }
}

void PhysicsSystem::AddBodyTorque(Rigidbody& b, const Vector3& torque, ForceMode mode) {
    if (!b.IsDynamic())
        return;
    if (b.slot_ >= 0)
        Rouse(bodies_[std::size_t(b.slot_)]);
    btRigidBody* bt = b.slot_ >= 0 ? bodies_[std::size_t(b.slot_)].bt.get() : nullptr;
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
        b.pendingTorque_ += torque;
    } else if (bt) {
        bt->activate(true);
        bt->applyTorqueImpulse(ToBt(torque));
    } else {
        b.angularVelocity_ += torque * AngularMask(b._constraints);
    }
}

void PhysicsSystem::SleepBody(Rigidbody& b, bool sleep) {
    b.sleepRequest_ = sleep;
    if (b.slot_ < 0)
        return;
    if (!sleep)
        Rouse(bodies_[std::size_t(b.slot_)]);
    if (auto& bt = bodies_[std::size_t(b.slot_)].bt) {
        if (sleep) {
            bt->setLinearVelocity(btVector3(0, 0, 0));
            bt->setAngularVelocity(btVector3(0, 0, 0));
            bt->setActivationState(ISLAND_SLEEPING);
        } else {
            bt->activate(true);
        }
    }
}

bool PhysicsSystem::BodySleeping(const Rigidbody& b) const {
    if (b.slot_ >= 0 && bodies_[std::size_t(b.slot_)].fallen)
        return true;
    if (b.slot_ >= 0)
        if (auto& bt = bodies_[std::size_t(b.slot_)].bt; bt && b.IsDynamic())
            return bt->getActivationState() == ISLAND_SLEEPING;
    return b.sleepRequest_;
}

// ------------------------------------------------------------------ the step

namespace {
// The records lie in one array, but what they point at (collider, object, transform, body) is
// scattered over the heap, each a dependent load: a loop over a big crowd asks for them in
// stages a few entries ahead, so that the misses of several entries overlap.
constexpr std::size_t kAhead = 8;
}  // namespace

void PhysicsSystem::RecordPose(BodyRec& rec, const Transform& t) {
    // A body that follows its transform moves as its transform moved this step.
    const float dt = lastDt_;
    if (rec.hasLast && dt > 0) {
        rec.fromPos = rec.lastPos;
        rec.fromRot = rec.lastRot;
        rec.velocityDt = dt;
        rec.velocityPending = true;
    }
    rec.lastPos = t.GetPosition();
    rec.lastRot = t.GetRotation();
    rec.hasLast = true;
    rec.poseStep = step_;
}

void PhysicsSystem::UpdateShapes(bool all, bool recordPoses) {
    const std::size_t n = colliders_.size();
    const std::uint64_t layerChanges = GameObject::LayerChanges(), layersRead = layersRead_;
    if (recordPoses)
        layersRead_ = layerChanges;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead / 2 < n) {
            const ColliderRec& ahead = colliders_[i + kAhead / 2];
            if (!recordPoses || !ahead.layerRead || layersRead != layerChanges)
                Prefetch(ahead.object);
            ahead.transform->PrefetchPose();
        }
        ColliderRec& rec = colliders_[i];
        Collider& c = *rec.collider;
        const Transform& t = *rec.transform;
        std::uint32_t v = t.Version();
        if (rec.shapeDirty) {
            rec.local = c.GetLocalShape();
            rec.axes.known = false;
            rec.trigger = c._isTrigger;
        }
        if (all || rec.shapeDirty || v != rec.tfVersion) {
            geom::WorldShape s = Collider::PlaceShape(rec.local, t.LocalToWorld(), rec.axes);
            s.ComputeBounds();
            shapes_[i] = s;
            rec.tfVersion = v;
            rec.shapeDirty = false;
        }
        // The owner stays until bodies come or go; one found further up (or none) is looked for
        // again when the collider's transform changed, as a re-parenting changes that too.
        if (rec.ownerStale || (rec.ownerVersion != v && !rec.ownerOnSelf)) {
            SetOwner(rec, FindOwner(c));
            rec.ownerStale = false;
            rec.ownerVersion = v;
        }
        if (recordPoses && rec.ownerOnSelf) {
            BodyRec& body = bodies_[std::size_t(rec.ownerSlot)];
            if (!body.dynamic && body.poseStep != step_)
                RecordPose(body, t);
        }
        ContactFilter& f = filters_[i];
        f.id = rec.id;
        f.body = rec.ownerId;
        // A step reads the object only when some layer changed since the last step's read.
        if (!recordPoses || !rec.layerRead || layersRead != layerChanges) {
            f.layer = std::uint8_t(rec.object->GetLayer() & 31);
            rec.layerRead = recordPoses;
        }
        f.trigger = rec.trigger;
    }
    shapesStale_ = false;
}

void PhysicsSystem::ApplyMoves() {
    if (moves_.empty())
        return;
    // In the order of the table, as a body moved under another that moves lands where the last
    // of the two calls puts it.
    std::sort(moves_.begin(), moves_.end(),
              [](const Rigidbody* x, const Rigidbody* y) { return x->slot_ < y->slot_; });
    for (Rigidbody* bp : moves_) {
        Rigidbody& b = *bp;
        Transform& t = *b.GetTransform();
        if (b.hasMovePosition_ && b.hasMoveRotation_)
            t.SetPositionAndRotation(b.movePosition_, b.moveRotation_);
        else if (b.hasMovePosition_)
            t.SetPosition(b.movePosition_);
        else if (b.hasMoveRotation_)
            t.SetRotation(b.moveRotation_);
        b.hasMovePosition_ = b.hasMoveRotation_ = false;
        bodies_[std::size_t(b.slot_)].moveQueued = false;
    }
    moves_.clear();
}

void PhysicsSystem::RecordRemainingPoses() {
    // Bodies without a collider of their own object, whose pose the shape pass did not read.
    const std::size_t n = bodies_.size();
    for (std::size_t i = 0; i < n; ++i) {
        BodyRec& rec = bodies_[i];
        if (rec.dynamic || rec.poseStep == step_)
            continue;
        RecordPose(rec, *rec.body->GetTransform());
    }
}

void PhysicsSystem::RetireFallenBodies() {
    // The lowest solid thing a falling body could still land on: anything that is not itself
    // carried by the simulation.
    float floor = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        const ColliderRec& rec = colliders_[i];
        if (rec.collider->_isTrigger || (rec.owner && rec.owner->IsDynamic()))
            continue;
        floor = std::min(floor, shapes_[i].lo.y);
    }
    if (!std::isfinite(floor))
        return;  // nothing to fall past: free fall is all there is
    for (BodyRec& rec : bodies_) {
        if (rec.fallen || !rec.bt || !rec.inWorld || !rec.wasDynamic || !rec.body->IsDynamic())
            continue;
        float top = -std::numeric_limits<float>::infinity();
        for (std::uint32_t i : rec.colliders)
            top = std::max(top, shapes_[i].hi.y);
        if (rec.colliders.empty())
            top = rec.body->GetTransform()->GetPosition().y;
        if (!(top < floor - kFallMargin)) {
            rec.aboveLine = true;
            continue;
        }
        if (!rec.aboveLine || rec.bt->getLinearVelocity().y() > 0)
            continue;
        // Nothing below can stop it any more: it would fall for the rest of the level, keeping
        // the bodies near it in the simulation. It sleeps where it is.
        DropJointsOf(*rec.bt);
        bullet_->world.removeRigidBody(rec.bt.get());
        rec.inWorld = false;
        rec.bt->setLinearVelocity(btVector3(0, 0, 0));
        rec.bt->setAngularVelocity(btVector3(0, 0, 0));
        rec.bt->setActivationState(ISLAND_SLEEPING);
        rec.fallen = true;
        rec.aboveLine = false;
    }
}

namespace {

// The cells of the reach grid a box covers.
struct NearCellRange {
    std::int64_t x0, x1, y0, y1, z0, z1;
};

// The cells a box covers, unless it covers more than `limit` (or is not finite).
bool NearCellsOf(const Vector3& lo, const Vector3& hi, float limit, float cell, NearCellRange& r) {
    const Vector3 a = glm::floor(lo / cell), b = glm::floor(hi / cell);
    const Vector3 span = b - a + Vector3(1);
    if (!(span.x * span.y * span.z <= limit) || !std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z))
        return false;
    r = {std::int64_t(a.x), std::int64_t(b.x), std::int64_t(a.y),
         std::int64_t(b.y), std::int64_t(a.z), std::int64_t(b.z)};
    return true;
}

// Exact for coordinates within ±2^20 cells, which covers any world a float can place.
std::uint64_t NearKey(std::int64_t x, std::int64_t y, std::int64_t z) {
    auto k = [](std::int64_t v) { return std::uint64_t(v + (1 << 20)) & 0x1fffffu; };
    return k(x) << 42 | k(y) << 21 | k(z);
}

}  // namespace

void PhysicsSystem::MarkBodiesNearDynamic(float dt) {
    for (auto& b : bodies_)
        b.nearDynamic = false;
    // Ends of joints always take part.
    for (auto& j : joints_)
        if (Rigidbody* other = j->joint->_connectedBody.Get(); other && other->slot_ >= 0)
            bodies_[std::size_t(other->slot_)].nearDynamic = true;

    Vector3 allLo, allHi;
    if (BuildReachGrid(dt, allLo, allHi))
        MarkBodiesInReach(allLo, allHi);
}

// Bins where each simulated body may reach within the step; false when no body is simulated.
bool PhysicsSystem::BuildReachGrid(float dt, Vector3& allLo, Vector3& allHi) {
    // Where each simulated body may reach within the step, with room to spare, binned into a
    // coarse grid in all three axes: bodies that fall or fly in a heap share columns of the
    // contact pass's ground grid, so looking them up there would pair every part with every
    // other one.
    near_.clear();
    allLo = Vector3(std::numeric_limits<float>::infinity());
    allHi = Vector3(-std::numeric_limits<float>::infinity());
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        Rigidbody* owner = colliders_[i].owner;
        if (!owner || owner->slot_ < 0 || !owner->IsDynamic() || bodies_[std::size_t(owner->slot_)].fallen)
            continue;
        const float reach = 1.0f + glm::length(BodyVelocity(*owner)) * dt * 2;
        NearBox box{shapes_[i].lo - Vector3(reach), shapes_[i].hi + Vector3(reach)};
        allLo = glm::min(allLo, box.lo);
        allHi = glm::max(allHi, box.hi);
        near_.push_back(box);
    }
    if (near_.empty())
        return false;
    nearCells_.clear();
    nearWide_.clear();
    for (std::uint32_t n = 0; n < near_.size(); ++n) {
        NearCellRange r;
        if (!NearCellsOf(near_[n].lo, near_[n].hi, 27, kNearCell, r)) {
            nearWide_.push_back(n);
            continue;
        }
        for (std::int64_t x = r.x0; x <= r.x1; ++x)
            for (std::int64_t y = r.y0; y <= r.y1; ++y)
                for (std::int64_t z = r.z0; z <= r.z1; ++z)
                    nearCells_.push_back({NearKey(x, y, z), n});
    }
    std::sort(nearCells_.begin(), nearCells_.end(),
              [](const NearCell& a, const NearCell& b) { return a.key < b.key; });
    return true;
}

// Marks every body not simulated whose colliders meet a reach: the simulation carries it this step.
void PhysicsSystem::MarkBodiesInReach(const Vector3& allLo, const Vector3& allHi) {
    auto overlaps = [](const geom::WorldShape& s, const NearBox& b) {
        return s.lo.x <= b.hi.x && b.lo.x <= s.hi.x && s.lo.y <= b.hi.y && b.lo.y <= s.hi.y &&
               s.lo.z <= b.hi.z && b.lo.z <= s.hi.z;
    };
    for (std::size_t k = 0; k < colliders_.size(); ++k) {
        Rigidbody* o = colliders_[k].owner;
        if (!o || o->slot_ < 0 || o->IsDynamic())
            continue;
        BodyRec& rec = bodies_[std::size_t(o->slot_)];
        const geom::WorldShape& s = shapes_[k];
        if (rec.nearDynamic || s.lo.x > allHi.x || allLo.x > s.hi.x || s.lo.y > allHi.y || allLo.y > s.hi.y ||
            s.lo.z > allHi.z || allLo.z > s.hi.z)
            continue;
        for (std::uint32_t n : nearWide_)
            if (overlaps(s, near_[n])) {
                rec.nearDynamic = true;
                break;
            }
        NearCellRange r;
        if (!NearCellsOf(s.lo, s.hi, 64, kNearCell, r)) {
            // A large collider: test it against every reach rather than walk its cells.
            for (const NearBox& b : near_)
                if (overlaps(s, b)) {
                    rec.nearDynamic = true;
                    break;
                }
            continue;
        }
        for (std::int64_t x = r.x0; x <= r.x1 && !rec.nearDynamic; ++x)
            for (std::int64_t y = r.y0; y <= r.y1 && !rec.nearDynamic; ++y)
                for (std::int64_t z = r.z0; z <= r.z1 && !rec.nearDynamic; ++z) {
                    const std::uint64_t c = NearKey(x, y, z);
                    auto it = std::lower_bound(nearCells_.begin(), nearCells_.end(), c,
                                               [](const NearCell& a, std::uint64_t v) { return a.key < v; });
                    for (; it != nearCells_.end() && it->key == c; ++it)
                        if (overlaps(s, near_[it->box])) {
                            rec.nearDynamic = true;
                            break;
                        }
                }
    }
}

// A fallen body that game code moved takes part again (a push or a wake-up call already brought it
// back). True when any dynamic body is left that is not fallen: only then does the simulation run.
bool PhysicsSystem::WakeMovedBodies() {
    bool simulate = false;
    for (auto& b : bodies_)
        if (b.dynamic) {
            Rigidbody& body = *b.body;
            if (b.fallen && (body.GetTransform()->Version() != b.tfVersion ||
                             body.pendingForce_ != Vector3(0) || body.pendingTorque_ != Vector3(0)))
                Rouse(b);
            simulate = simulate || !b.fallen;
        }
    return simulate;
}

// A body woken wakes the bodies joined to it, and theirs: a ragdoll comes back whole.
void PhysicsSystem::WakeJoinedBodies() {
    if (!roused_)
        return;
    for (bool more = true; more;) {
        more = false;
        for (auto& j : joints_) {
            Rigidbody* a = j->joint->GetComponent<Rigidbody>();
            Rigidbody* other = j->joint->_connectedBody.Get();
            if (!a || !other || a->slot_ < 0 || other->slot_ < 0)
                continue;
            BodyRec& ra = bodies_[std::size_t(a->slot_)];
            BodyRec& rb = bodies_[std::size_t(other->slot_)];
            if (ra.fallen != rb.fallen) {
                Rouse(ra);
                Rouse(rb);
                more = true;
            }
        }
    }
    roused_ = false;
}

// Bodies gather their solid colliders; a still collider (no body) is an object of its own in the
// simulation, made again when its shape changed and moved when its transform moved.
void PhysicsSystem::SyncStillColliders() {
    btDiscreteDynamicsWorld& world = bullet_->world;
    for (auto& b : bodies_)
        b.colliders.clear();
    for (std::uint32_t i = 0; i < colliders_.size(); ++i) {
        ColliderRec& rec = colliders_[i];
        if (rec.collider->_isTrigger) {
            if (rec.btObject) {
                world.removeCollisionObject(rec.btObject.get());
                rec.btObject.reset();
            }
            continue;
        }
        if (rec.owner) {
            if (rec.btObject) {
                world.removeCollisionObject(rec.btObject.get());
                rec.btObject.reset();
            }
            bodies_[std::size_t(rec.owner->slot_)].colliders.push_back(i);
            continue;
        }
        // A still collider: its own object, moved when its transform moved.
        std::uint64_t sig = ShapeSignature(shapes_[i]);
        if (!rec.btObject || sig != rec.btSignature) {
            if (rec.btObject)
                world.removeCollisionObject(rec.btObject.get());
            btTransform place;
            rec.btShape = MakeShape(shapes_[i], place);
            rec.btObject = std::make_unique<btCollisionObject>();
            rec.btObject->setCollisionShape(rec.btShape.get());
            rec.btObject->setWorldTransform(place);
            rec.btObject->setUserPointer(rec.collider);
            world.addCollisionObject(rec.btObject.get(), kGroupStill, kGroupDynamic);
            rec.btSignature = sig;
            rec.btVersion = rec.tfVersion;
        } else if (rec.btVersion != rec.tfVersion) {
            btTransform place;
            place.setIdentity();
            MakeShape(shapes_[i], place);
            rec.btObject->setWorldTransform(place);
            world.updateSingleAabb(rec.btObject.get());
            rec.btVersion = rec.tfVersion;
        }
    }
}

void PhysicsSystem::SyncBodies(float dt) {
    for (BodyRec& rec : bodies_)
        SyncBody(rec, dt);
}

// One body into the simulation as it stands: out when nothing simulated is near, rebuilt when its
// colliders or its kind changed, then its pose, factors, damping, gravity and pending pushes.
void PhysicsSystem::SyncBody(BodyRec& rec, float dt) {
    btDiscreteDynamicsWorld& world = bullet_->world;
    Rigidbody& b = *rec.body;
    Transform& t = *b.GetTransform();
    const bool dynamic = b.IsDynamic();
    rec.dynamic = dynamic;
    if (dynamic && rec.fallen)
        return;
    if (!dynamic && !rec.nearDynamic) {
        // Far from every simulated body: nothing there for it to push, so the simulation
        // need not carry it (the crowd stays out of Bullet's broadphase).
        if (rec.bt && rec.inWorld) {
            world.removeRigidBody(rec.bt.get());
            rec.inWorld = false;
        }
        b.pendingForce_ = b.pendingTorque_ = Vector3(0);
        return;
    }
    if (rec.bt && !rec.inWorld && dynamic == rec.wasDynamic) {
        if (dynamic) {
            world.addRigidBody(rec.bt.get(), kGroupDynamic, kGroupDynamic | kGroupStill);
            rec.bt->activate(true);
        } else {
            world.addRigidBody(rec.bt.get(), kGroupStill, kGroupDynamic);
        }
        rec.inWorld = true;
    }
    std::uint64_t sig = 1469598103934665603ull ^ (dynamic ? 1u : 0u);
    for (std::uint32_t i : rec.colliders)
        sig = (sig ^ (std::uint64_t(colliders_[i].collider->id_) * 31 + ShapeSignature(shapes_[i]))) *
              1099511628211ull;
    btTransform pose = PoseOf(t);
    SettleVelocity(rec);
    if (!rec.bt || sig != rec.signature || dynamic != rec.wasDynamic) {
        Vector3 v = rec.bt && rec.wasDynamic ? FromBt(rec.bt->getLinearVelocity()) : b.velocity_;
        Vector3 w = rec.bt && rec.wasDynamic ? FromBt(rec.bt->getAngularVelocity()) : b.angularVelocity_;
        if (rec.bt) {
            DropJointsOf(*rec.bt);
            if (rec.inWorld)
                world.removeRigidBody(rec.bt.get());
            rec.inWorld = false;
        }
        rec.compound = std::make_unique<btCompoundShape>();
        rec.childShapes.clear();
        btTransform inv = pose.inverse();
        for (std::uint32_t i : rec.colliders) {
            btTransform place;
            auto shape = MakeShape(shapes_[i], place);
            rec.compound->addChildShape(inv * place, shape.get());
            rec.childShapes.push_back(std::move(shape));
        }
        float mass = dynamic ? std::max(b._mass, 1e-4f) : 0.0f;
        btVector3 inertia(0, 0, 0);
        if (dynamic) {
            if (rec.compound->getNumChildShapes() > 0)
                rec.compound->calculateLocalInertia(mass, inertia);
            else
                inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;  // a bare body: a small ball
        }
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, rec.compound.get(), inertia);
        info.m_startWorldTransform = pose;
        rec.bt = std::make_unique<btRigidBody>(info);
        rec.bt->setUserPointer(&b);
        if (dynamic) {
            world.addRigidBody(rec.bt.get(), kGroupDynamic, kGroupDynamic | kGroupStill);
            rec.bt->setLinearVelocity(ToBt(v));
            rec.bt->setAngularVelocity(ToBt(w));
        } else {
            rec.bt->setCollisionFlags(rec.bt->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            rec.bt->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(rec.bt.get(), kGroupStill, kGroupDynamic);
        }
        rec.inWorld = true;
        rec.signature = sig;
        rec.wasDynamic = dynamic;
        rec.tfVersion = t.Version();
        if (b.sleepRequest_ && dynamic)
            rec.bt->setActivationState(ISLAND_SLEEPING);
    }
    btRigidBody& bt = *rec.bt;
    if (dynamic) {
        if (t.Version() != rec.tfVersion) {
            // Moved by game code (or a teleport by MovePosition): take the new pose.
            bt.setWorldTransform(pose);
            bt.setInterpolationWorldTransform(pose);
            bt.activate(true);
        }
        bt.setLinearFactor(ToBt(LinearMask(b._constraints)));
        bt.setAngularFactor(ToBt(AngularMask(b._constraints)));
        // Drag slows by drag × dt per step; Bullet damps by (1 - d) per second.
        auto damping = [dt](float drag) {
            double keep = std::max(0.0, 1.0 - double(drag) * dt);
            return float(std::clamp(1.0 - std::pow(keep, 1.0 / dt), 0.0, 1.0));
        };
        bt.setDamping(damping(b._drag), damping(b._angularDrag));
        if (b._useGravity) {
            bt.setFlags(bt.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            bt.setGravity(ToBt(gravity_));
        } else {
            bt.setFlags(bt.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            bt.setGravity(btVector3(0, 0, 0));
        }
        if (b.pendingForce_ != Vector3(0) || b.pendingTorque_ != Vector3(0)) {
            bt.activate(true);
            bt.applyCentralForce(ToBt(b.pendingForce_));
            bt.applyTorque(ToBt(b.pendingTorque_));
        }
    } else {
        bt.setWorldTransform(pose);
        bt.setInterpolationWorldTransform(pose);
        bt.setLinearVelocity(ToBt(b.velocity_));
        bt.setAngularVelocity(ToBt(b.angularVelocity_));
    }
    b.pendingForce_ = b.pendingTorque_ = Vector3(0);
}

// Joints whose bodies are simulated.
void PhysicsSystem::FormJoints() {
    for (auto& jp : joints_)
        FormJoint(*jp);
}

void PhysicsSystem::FormJoint(JointRec& j) {
    btDiscreteDynamicsWorld& world = bullet_->world;
    if (j.bt)
        return;
    CharacterJoint& cj = *j.joint;
    Rigidbody* a = cj.GetComponent<Rigidbody>();
    Rigidbody* other = cj._connectedBody.Get();
    if (!a || a->slot_ < 0 || !a->IsDynamic() || !bodies_[std::size_t(a->slot_)].bt ||
        bodies_[std::size_t(a->slot_)].fallen)
        return;
    // An end that left the simulation does not pin the other to where it was: the joint
    // waits until both take part again.
    if (other && other->slot_ >= 0 && bodies_[std::size_t(other->slot_)].fallen)
        return;
    if (other && (other->slot_ < 0 || !bodies_[std::size_t(other->slot_)].bt))
        other = nullptr;
    btRigidBody& ba = *bodies_[std::size_t(a->slot_)].bt;
    if (!j.formed || j.formedA != a || j.formedB != other) {
        Transform& ta = *a->GetTransform();
        Vector3 anchorWorld = ta.TransformPoint(cj._anchor);
        Vector3 twist = ta.TransformDirection(cj._axis);
        Vector3 swing = ta.TransformDirection(cj._swingAxis);
        if (glm::length(twist) < 1e-6f)
            twist = Vector3(1, 0, 0);
        twist = glm::normalize(twist);
        swing -= twist * glm::dot(swing, twist);
        if (glm::length(swing) < 1e-6f)
            swing = std::fabs(twist.y) < 0.9f ? glm::normalize(glm::cross(twist, Vector3(0, 1, 0)))
                                              : Vector3(1, 0, 0);
        swing = glm::normalize(swing);
        Vector3 third = glm::cross(twist, swing);
        btMatrix3x3 basis(twist.x, swing.x, third.x, twist.y, swing.y, third.y, twist.z, swing.z, third.z);
        btTransform worldFrame(basis, ToBt(anchorWorld));
        j.frameA = ba.getWorldTransform().inverse() * worldFrame;
        btTransform bWorld =
            other ? bodies_[std::size_t(other->slot_)].bt->getWorldTransform() : btTransform::getIdentity();
        if (!cj._autoConfigureConnectedAnchor) {
            Vector3 connected =
                other ? other->GetTransform()->TransformPoint(cj._connectedAnchor) : cj._connectedAnchor;
            worldFrame.setOrigin(ToBt(connected));
        }
        j.frameB = bWorld.inverse() * worldFrame;
        if (cj._autoConfigureConnectedAnchor) {
            // Report where the joint found its other end, in the connected body's space.
            cj._connectedAnchor =
                other ? other->GetTransform()->InverseTransformPoint(anchorWorld) : anchorWorld;
        }
        j.formed = true;
        j.formedA = a;
        j.formedB = other;
    }
    if (other)
        j.bt = std::make_unique<btConeTwistConstraint>(ba, *bodies_[std::size_t(other->slot_)].bt, j.frameA,
                                                       j.frameB);
    else
        j.bt = std::make_unique<btConeTwistConstraint>(ba, j.frameA);
    auto rad = [](float deg) { return std::max(std::fabs(deg), 5.0f) * math::Deg2Rad; };
    float twistSpan = std::max(std::fabs(cj._lowTwistLimit), std::fabs(cj._highTwistLimit));
    j.bt->setLimit(rad(cj._swing2Limit), rad(cj._swing1Limit), rad(twistSpan));
    world.addConstraint(j.bt.get(), true);
}

// Writes the simulated poses back, parents before children so that a child's world pose stands.
void PhysicsSystem::WriteBack() {
    std::vector<std::pair<int, BodyRec*>> order;
    for (auto& b : bodies_)
        if (b.wasDynamic && b.bt)
            order.emplace_back(Depth(b.body->GetGameObject()), &b);
    std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [depth, rec] : order) {
        const btTransform& x = rec->bt->getWorldTransform();
        rec->body->GetTransform()->SetPositionAndRotation(FromBt(x.getOrigin()), FromBt(x.getRotation()));
    }
    for (auto& b : bodies_)
        b.tfVersion = b.body->GetTransform()->Version();
    UpdateShapes(false);
}

// The contact pass finds which colliders touch; exits, then entries, are queued for delivery.
void PhysicsSystem::FindContacts() {
    entered_.clear();
    exited_.clear();
    pass_.Run(shapes_, filters_, entered_, exited_);
    gridValid_ = true;

    queue_.clear();
    for (const ContactPair& p : exited_)
        queue_.push_back(Delivery{p, false, Ref<Collider>(ById(p.a)), Ref<Collider>(ById(p.b))});
    undeliveredEntries_.clear();
    undelivered_.clear();
    for (const ContactPair& p : entered_) {
        queue_.push_back(Delivery{p, true, Ref<Collider>(ById(p.a)), Ref<Collider>(ById(p.b))});
        undeliveredEntries_.push_back(p.Key());
        undelivered_.push_back(1);
    }
}

void PhysicsSystem::OnFixedStep(float dt) {
    lastDt_ = dt;
    ++step_;
    ApplyMoves();
    const bool simulate = WakeMovedBodies();
    WakeJoinedBodies();
    UpdateShapes(false, true);
    RecordRemainingPoses();
    if (simulate) {
        SyncStillColliders();
        RetireFallenBodies();
        MarkBodiesNearDynamic(dt);
        SyncBodies(dt);
        FormJoints();
        bullet_->world.stepSimulation(dt, 0, dt);
        WriteBack();
    }
    FindContacts();
    DeliverQueue();
}

// ------------------------------------------------------------------ delivery

void PhysicsSystem::QueueRemoval(const std::vector<ContactPair>& removed, Collider& gone) {
    std::size_t added = 0;
    for (const ContactPair& p : removed) {
        // A pair whose entry has not reached the game yet ends silently.
        if (TakeUndelivered(p.Key()))
            continue;
        // The collider that is going away has already left the id table.
        Collider* a = p.a == gone.id_ ? &gone : ById(p.a);
        Collider* b = p.b == gone.id_ ? &gone : ById(p.b);
        Delivery d{p, false, Ref<Collider>(a), Ref<Collider>(b)};
        const bool dying = gone.IsDestroyPending();
        d.muteA = dying && a == &gone;
        d.muteB = dying && b == &gone;
        queue_.push_back(d);
        ++added;
    }
    if (added && !delivering_)
        DeliverQueue();
}

bool PhysicsSystem::TakeUndelivered(std::uint64_t key) {
    auto it = std::lower_bound(undeliveredEntries_.begin(), undeliveredEntries_.end(), key);
    if (it == undeliveredEntries_.end() || *it != key)
        return false;
    std::uint8_t& flag = undelivered_[std::size_t(it - undeliveredEntries_.begin())];
    if (!flag)
        return false;
    flag = 0;
    return true;
}

void PhysicsSystem::DeliverQueue() {
    if (delivering_)
        return;
    delivering_ = true;
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        Delivery d = queue_[i];
        Collider* a = d.a.Get();
        Collider* b = d.b.Get();
        if (d.enter) {
            if (!TakeUndelivered(d.pair.Key()))
                continue;  // a collider of the pair went away before its turn
        }
        if (!a || !b)
            continue;
        if (!d.muteA)
            DeliverSide(*a, *b, d.enter, d.pair.trigger);
        // The other side hears it too, even if the first call disabled a collider: its exit follows.
        if (Collider* a2 = d.a.Get(); a2 && d.b.Get() && !d.muteB)
            DeliverSide(*d.b.Get(), *a2, d.enter, d.pair.trigger);
    }
    queue_.clear();
    delivering_ = false;
}

void PhysicsSystem::DeliverSide(Collider& self, Collider& other, bool enter, bool trigger) {
    Rigidbody* selfBody = self.slot_ >= 0 ? colliders_[std::size_t(self.slot_)].owner : FindOwner(self);
    GameObject* objects[2] = {self.GetGameObject(), nullptr};
    if (selfBody && selfBody->GetGameObject() != objects[0])
        objects[1] = selfBody->GetGameObject();

    Collision collision;
    if (!trigger) {
        Rigidbody* otherBody =
            other.slot_ >= 0 ? colliders_[std::size_t(other.slot_)].owner : FindOwner(other);
        collision.collider = &other;
        collision.rigidbody = otherBody;
        collision.gameObject = other.GetGameObject();
        collision.transform = other.GetTransform();
        Vector3 va = selfBody ? BodyVelocity(*selfBody) : Vector3(0);
        Vector3 vb = otherBody ? BodyVelocity(*otherBody) : Vector3(0);
        collision.relativeVelocity = va - vb;
        geom::ShapeContact sc;
        auto shapeOf = [this](const Collider& c) -> const geom::WorldShape& {
            const geom::WorldShape* s = ShapeOf(c);
            return s ? *s : c.shape_;
        };
        if (enter && geom::Touch(shapeOf(self), shapeOf(other), pass_.ContactOffset() + 1e-4f, &sc)) {
            ContactPoint cp;
            cp.point = (sc.pointOnA + sc.pointOnB) * 0.5f;
            cp.normal = sc.normal;
            cp.separation = sc.distance;
            cp.thisCollider = &self;
            cp.otherCollider = &other;
            collision.contacts.push_back(cp);
        }
    }

    for (GameObject* go : objects) {
        if (!go)
            continue;
        // Components are only taken away at the end of the frame, outside any call made here;
        // ones added by a call hear from the next call on.
        const std::size_t n = go->Components().size();
        for (std::size_t k = 0; k < n && k < go->Components().size(); ++k) {
            Component* c = go->Components()[k].get();
            if (!c->IsEnabled() || !go->ActiveInHierarchy())
                continue;
            try {
                if (trigger)
                    enter ? c->OnTriggerEnter(other) : c->OnTriggerExit(other);
                else
                    enter ? c->OnCollisionEnter(collision) : c->OnCollisionExit(collision);
            } catch (...) {
                Log::Exception(std::current_exception(), std::string(trigger ? "trigger" : "collision") +
                                                             (enter ? " entry" : " exit") + " call on '" +
                                                             go->GetName() + "'");
            }
        }
    }
}

// ------------------------------------------------------------------ queries

void PhysicsSystem::SyncTransforms() {
    UpdateShapes(false);
}

bool PhysicsSystem::QueryAccepts(std::size_t i, int layerMask, QueryTriggerInteraction triggers) const {
    // Read live: a layer or trigger switch since the last step counts at once.
    const Collider& c = *colliders_[i].collider;
    int layer = c.GetGameObject()->GetLayer() & 31;
    if (!((std::uint32_t(layerMask) >> layer) & 1u))
        return false;
    if (c._isTrigger) {
        bool hit = triggers == QueryTriggerInteraction::Collide ||
                   (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers_);
        if (!hit)
            return false;
    }
    return true;
}

template <class F>
void PhysicsSystem::ForCandidates(const Vector3& lo, const Vector3& hi, F&& f) const {
    const float cell = pass_.CellSize();
    bool useGrid = gridValid_ && pass_.HasGrid() && (hi.x - lo.x) < 16 * cell && (hi.z - lo.z) < 16 * cell;
    if (!useGrid) {
        for (std::size_t i = 0; i < shapes_.size(); ++i)
            f(i);
        return;
    }
    pass_.ForEachNear(lo, hi, [&](std::uint32_t i) { f(i); });
    for (std::uint32_t i : pass_.WideShapes())
        f(i);
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(const Vector3& origin, const Vector3& direction,
                                                  float maxDistance, int layerMask,
                                                  QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits;
    float len = glm::length(direction);
    if (!(len > 0) || !(maxDistance >= 0))
        return hits;
    if (shapesStale_)
        UpdateShapes(false);
    Vector3 dir = direction / len;
    Vector3 inv(1.0f / dir.x, 1.0f / dir.y, 1.0f / dir.z);
    float reach = std::isfinite(maxDistance) ? maxDistance : 1e30f;
    Vector3 end = origin + dir * std::min(reach, 1e6f);
    Vector3 lo = glm::min(origin, end), hi = glm::max(origin, end);
    ForCandidates(lo, hi, [&](std::size_t i) {
        if (!QueryAccepts(i, layerMask, triggers))
            return;
        const geom::WorldShape& s = shapes_[i];
        if (!geom::RayBounds(origin, inv, s.lo, s.hi, reach))
            return;
        Vector3 n;
        float t = geom::RayShape(origin, dir, s, n);
        if (t < 0 || t > reach)
            return;
        RaycastHit h;
        h.distance = t;
        h.point = origin + dir * t;
        h.normal = n;
        h.collider = colliders_[i].collider;
        h.rigidbody = colliders_[i].owner;
        h.transform = h.collider->GetTransform();
        hits.push_back(h);
    });
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.collider->id_ < b.collider->id_;
    });
    hits.erase(std::unique(hits.begin(), hits.end(),
                           [](const RaycastHit& a, const RaycastHit& b) { return a.collider == b.collider; }),
               hits.end());
    return hits;
}

bool PhysicsSystem::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                            float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    auto hits = RaycastAll(origin, direction, maxDistance, layerMask, triggers);
    if (hits.empty())
        return false;
    hit = hits.front();
    return true;
}

std::vector<Collider*> PhysicsSystem::OverlapSphere(const Vector3& centre, float radius, int layerMask,
                                                    QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    if (shapesStale_)
        UpdateShapes(false);
    geom::WorldShape probe;
    probe.kind = geom::ShapeKind::Capsule;
    probe.a = probe.b = centre;
    probe.radius = std::max(radius, 0.0f);
    probe.ComputeBounds();
    ForCandidates(probe.lo, probe.hi, [&](std::size_t i) {
        if (!QueryAccepts(i, layerMask, triggers) || !geom::BoundsOverlap(probe, shapes_[i]))
            return;
        if (geom::Touch(probe, shapes_[i], 0.0f))
            out.push_back(colliders_[i].collider);
    });
    std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->id_ < b->id_; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace engine
