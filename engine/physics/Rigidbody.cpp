/*
 * Gives game code its handle on a body that PhysicsSystem simulates. OnEnable adds the body to the
 * system and OnDisable removes it. The setters for mass, kinematic state and constraints store
 * their field and notify the system when it has to react, while those for drag and gravity only
 * store. Velocity and sleep calls go to the system when one is found and to this object's own
 * fields otherwise.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

namespace {

// Gives null when there is no current world; callers then skip the notice or fall back on the
// local fields.
PhysicsSystem* System() {
    World* w = World::Current();
    return w ? w->FindSystem<PhysicsSystem>() : nullptr;
}

}  // namespace

void Rigidbody::OnEnable() {
    World::Get().GetSystem<PhysicsSystem>().AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (PhysicsSystem* s = System())
        s->RemoveBody(*this);
}

void Rigidbody::MarkChanged() {
    if (PhysicsSystem* s = System())
        s->BodyChanged(*this);
}

void Rigidbody::SetMass(float mass) {
    // The floor keeps the mass above zero: 0, -3 and NaN all end up as 1e-7, NaN because its
    // comparison is false.
    _mass = mass > 1e-7f ? mass : 1e-7f;
    MarkChanged();
}
void Rigidbody::SetDrag(float drag) {
    _drag = drag < 0 ? 0 : drag;
}
void Rigidbody::SetAngularDrag(float drag) {
    _angularDrag = drag < 0 ? 0 : drag;
}
void Rigidbody::SetUseGravity(bool use) {
    _useGravity = use;
}
void Rigidbody::SetIsKinematic(bool kinematic) {
    if (_isKinematic == kinematic)
        return;
    _isKinematic = kinematic;
    MarkChanged();
}
void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    // Must be read before the assignment below, since IsDynamic() looks at _constraints.
    bool wasDynamic = IsDynamic();
    // Drops bits outside the six axis flags: 129 (128 + 1) becomes 0, which is None.
    _constraints = constraints & RigidbodyConstraints::FreezeAll;
    // Frozen axes stop at once; a body that stops or starts being simulated is rebuilt.
    SetVelocity(GetVelocity());
    SetAngularVelocity(GetAngularVelocity());
    // Going from None to FreezePosition (14) leaves the body dynamic and sends no notice; going to
    // FreezeAll (126) does send one.
    if (wasDynamic != IsDynamic())
        MarkChanged();
}

Vector3 Rigidbody::GetVelocity() const {
    const PhysicsSystem* s = System();
    return s ? s->BodyVelocity(*this) : velocity_;
}
void Rigidbody::SetVelocity(const Vector3& v) {
    if (PhysicsSystem* s = System())
        s->SetBodyVelocity(*this, v);
    else
        velocity_ = v;
}
Vector3 Rigidbody::GetAngularVelocity() const {
    const PhysicsSystem* s = System();
    return s ? s->BodyAngularVelocity(*this) : angularVelocity_;
}
void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (PhysicsSystem* s = System())
        s->SetBodyAngularVelocity(*this, w);
    else
        angularVelocity_ = w;
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    World::Get().GetSystem<PhysicsSystem>().AddBodyForce(*this, force, nullptr, mode);
}
void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
    World::Get().GetSystem<PhysicsSystem>().AddBodyForce(*this, force, &position, mode);
}
void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    World::Get().GetSystem<PhysicsSystem>().AddBodyTorque(*this, torque, mode);
}

Vector3 Rigidbody::GetPosition() const {
    return GetTransform()->GetPosition();
}
Quaternion Rigidbody::GetRotation() const {
    return GetTransform()->GetRotation();
}
void Rigidbody::MovePosition(const Vector3& position) {
    movePosition_ = position;
    hasMovePosition_ = true;
    // The request is already stored with its flag, so a body without a slot (-1) keeps it and just
    // skips the notice.
    if (PhysicsSystem* s = slot_ >= 0 ? System() : nullptr)
        s->MoveRequested(*this);
}
void Rigidbody::MoveRotation(const Quaternion& rotation) {
    // Scaled to unit length, so (2, 0, 0, 0) is stored as (1, 0, 0, 0).
    moveRotation_ = glm::normalize(rotation);
    hasMoveRotation_ = true;
    if (PhysicsSystem* s = slot_ >= 0 ? System() : nullptr)
        s->MoveRequested(*this);
}

void Rigidbody::Sleep() {
    if (PhysicsSystem* s = System())
        s->SleepBody(*this, true);
    else
        sleepRequest_ = true;
}
void Rigidbody::WakeUp() {
    if (PhysicsSystem* s = System())
        s->SleepBody(*this, false);
    else
        sleepRequest_ = false;
}
bool Rigidbody::IsSleeping() const {
    const PhysicsSystem* s = System();
    return s ? s->BodySleeping(*this) : sleepRequest_;
}

}  // namespace engine

// Only the configuration is registered; velocities, move requests and the slot are run-time state
// and stay out.
SWL_TYPE(engine::Rigidbody, engine::Component) {
    t.Field("_mass", &engine::Rigidbody::_mass);
    t.Field("_drag", &engine::Rigidbody::_drag);
    t.Field("_angularDrag", &engine::Rigidbody::_angularDrag);
    t.Field("_useGravity", &engine::Rigidbody::_useGravity);
    t.Field("_isKinematic", &engine::Rigidbody::_isKinematic);
    t.Field("_constraints", &engine::Rigidbody::_constraints);
}
