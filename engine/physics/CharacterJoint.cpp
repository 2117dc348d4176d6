/*
 * Keeps the physics system informed about one joint: enabling adds it, disabling removes it, and
 * each setter stores its value before passing the joint to JointChanged through MarkChanged. No
 * constraint is solved here. The reflection table at the end exposes the same fields by name.
 */
#include "engine/physics/CharacterJoint.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

void CharacterJoint::OnEnable() {
    World::Get().GetSystem<PhysicsSystem>().AddJoint(*this);
}

// The lookups are null-checked, unlike in OnEnable, so disabling does nothing when the world or
// its physics system is absent.
void CharacterJoint::OnDisable() {
    if (World* w = World::Current())
        if (auto* s = w->FindSystem<PhysicsSystem>())
            s->RemoveJoint(*this);
}

// Runs whether or not the joint is enabled, and without comparing old and new values. With no
// world, the stored value simply stays in its field.
void CharacterJoint::MarkChanged() {
    if (World* w = World::Current())
        if (auto* s = w->FindSystem<PhysicsSystem>())
            s->JointChanged(*this);
}

void CharacterJoint::SetConnectedBody(Rigidbody* body) {
    _connectedBody = Ref<Rigidbody>(body);
    MarkChanged();
}
void CharacterJoint::SetAnchor(const Vector3& anchor) {
    _anchor = anchor;
    MarkChanged();
}
void CharacterJoint::SetAxis(const Vector3& axis) {
    _axis = axis;
    MarkChanged();
}
void CharacterJoint::SetSwingAxis(const Vector3& axis) {
    _swingAxis = axis;
    MarkChanged();
}
// Leaves _connectedAnchor as it is.
void CharacterJoint::SetAutoConfigureConnectedAnchor(bool on) {
    _autoConfigureConnectedAnchor = on;
    MarkChanged();
}
void CharacterJoint::SetConnectedAnchor(const Vector3& anchor) {
    _connectedAnchor = anchor;
    MarkChanged();
}
// Both ends are stored before the single notification, so physics is not told of a half-changed
// range.
void CharacterJoint::SetTwistLimits(float low, float high) {
    _lowTwistLimit = low;
    _highTwistLimit = high;
    MarkChanged();
}
void CharacterJoint::SetSwingLimits(float swing1, float swing2) {
    _swing1Limit = swing1;
    _swing2Limit = swing2;
    MarkChanged();
}

}  // namespace engine

SWL_TYPE(engine::CharacterJoint, engine::Component) {
    t.Field("_connectedBody", &engine::CharacterJoint::_connectedBody);
    t.Field("_anchor", &engine::CharacterJoint::_anchor);
    t.Field("_axis", &engine::CharacterJoint::_axis);
    t.Field("_swingAxis", &engine::CharacterJoint::_swingAxis);
    t.Field("_autoConfigureConnectedAnchor", &engine::CharacterJoint::_autoConfigureConnectedAnchor);
    t.Field("_connectedAnchor", &engine::CharacterJoint::_connectedAnchor);
    t.Field("_lowTwistLimit", &engine::CharacterJoint::_lowTwistLimit);
    t.Field("_highTwistLimit", &engine::CharacterJoint::_highTwistLimit);
    t.Field("_swing1Limit", &engine::CharacterJoint::_swing1Limit);
    t.Field("_swing2Limit", &engine::CharacterJoint::_swing2Limit);
}
