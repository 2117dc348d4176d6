/*
 * Turns an animated unit into a physics ragdoll in one call to Play. Play first switches off what
 * drives the unit (capsule, animator, agent and the Unit component), then enables the limb
 * colliders, gives each assigned bone a rigid body and ties those bodies into a tree. The root
 * object gets its own body, jointed to the spine, and that body is returned so the caller can push
 * it. Bodies must exist before joints, because a joint needs the parent's body to connect to. The
 * component then destroys itself.
 */
#include "game/crowd/Ragdoll.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/crowd/Unit.h"

namespace {
// A body already on the bone is reused rather than doubled. An empty bone gives null, which Join
// later reads as "no joint".
engine::Rigidbody* AddBody(const engine::Ref<engine::Transform>& bone) {
    engine::Transform* t = bone.Get();
    if (!t)
        return nullptr;
    engine::GameObject* go = t->GetGameObject();
    if (auto* rb = go->GetComponent<engine::Rigidbody>())
        return rb;
    return go->AddComponent<engine::Rigidbody>();
}

// Adds the joint on the child bone and points it at the parent's body. If either end is missing
// nothing is added: without _leftHips, the left knee still gets a body but hangs from nothing.
void Join(const engine::Ref<engine::Transform>& bone, engine::Rigidbody* to) {
    engine::Transform* t = bone.Get();
    if (!t || !to)
        return;
    auto* joint = t->GetGameObject()->AddComponent<engine::CharacterJoint>();
    joint->SetConnectedBody(to);
}
}  // namespace

engine::Rigidbody* Ragdoll::Play() {
    // Checked before anything is switched off, so a unit without a pelvis is left as it was.
    if (!_pelvis)
        return nullptr;
    engine::GameObject* go = GetGameObject();
    if (auto* capsule = go->GetComponent<engine::CapsuleCollider>())
        capsule->SetEnabled(false);
    if (auto* animator = go->GetComponent<engine::Animator>())
        animator->SetEnabled(false);
    if (auto* agent = go->GetComponent<engine::NavMeshAgent>())
        agent->SetEnabled(false);
    // This runs Unit::OnDisable, which destroys the Unit component. A caller inside Unit must not
    // count on the unit after Play returns.
    if (auto* unit = go->GetComponent<Unit>())
        unit->SetEnabled(false);

    for (const engine::Ref<engine::Collider>* c :
         {&_headCollider, &_middleSpineCollider, &_pelvisCollider, &_leftKneeCollider, &_rightKneeCollider,
          &_leftHipsCollider, &_rightHipsCollider, &_leftElbowCollider, &_rightElbowCollider,
          &_leftArmCollider, &_rightArmCollider})
        if (engine::Collider* collider = c->Get())
            collider->SetEnabled(true);

    // The joint tree: pelvis at the root, legs from the pelvis, arms and head
    // from the spine.
    engine::Rigidbody* pelvis = AddBody(_pelvis);
    engine::Rigidbody* spine = AddBody(_middleSpine);
    engine::Rigidbody* leftHips = AddBody(_leftHips);
    engine::Rigidbody* rightHips = AddBody(_rightHips);
    engine::Rigidbody* leftArm = AddBody(_leftArm);
    engine::Rigidbody* rightArm = AddBody(_rightArm);
    // Nothing is joined to the knees, elbows or head, so their bodies need not be kept.
    AddBody(_leftKnee);
    AddBody(_rightKnee);
    AddBody(_leftElbow);
    AddBody(_rightElbow);
    AddBody(_head);
    Join(_middleSpine, pelvis);
    Join(_leftHips, pelvis);
    Join(_rightHips, pelvis);
    Join(_leftKnee, leftHips);
    Join(_rightKnee, rightHips);
    Join(_leftArm, spine);
    Join(_rightArm, spine);
    Join(_leftElbow, leftArm);
    Join(_rightElbow, rightArm);
    Join(_head, spine);

    engine::Rigidbody* body = go->GetComponent<engine::Rigidbody>();
    if (!body)
        body = go->AddComponent<engine::Rigidbody>();
    auto* joint = go->AddComponent<engine::CharacterJoint>();
    // Auto configuration is off so that the zero anchor set below, the origin of the spine's body,
    // is the one used.
    joint->SetAutoConfigureConnectedAnchor(false);
    joint->SetConnectedBody(spine);
    joint->SetConnectedAnchor(engine::Vector3(0));

    GetTransform()->SetParent(nullptr, true);
    // Frees movement and rotation on every axis, so an impulse on the returned body can both throw
    // and turn it.
    body->SetConstraints(engine::RigidbodyConstraints::None);
    // Removes only this component; the bodies and joints stay, and the returned body remains
    // usable.
    engine::Destroy(this);
    return body;
}

SWL_TYPE(Ragdoll, engine::Behaviour) {
    t.Field("_pelvis", &Ragdoll::_pelvis);
    t.Field("_pelvisCollider", &Ragdoll::_pelvisCollider);
    t.Field("_middleSpine", &Ragdoll::_middleSpine);
    t.Field("_middleSpineCollider", &Ragdoll::_middleSpineCollider);
    t.Field("_leftHips", &Ragdoll::_leftHips);
    t.Field("_leftHipsCollider", &Ragdoll::_leftHipsCollider);
    t.Field("_rightHips", &Ragdoll::_rightHips);
    t.Field("_rightHipsCollider", &Ragdoll::_rightHipsCollider);
    t.Field("_leftKnee", &Ragdoll::_leftKnee);
    t.Field("_leftKneeCollider", &Ragdoll::_leftKneeCollider);
    t.Field("_rightKnee", &Ragdoll::_rightKnee);
    t.Field("_rightKneeCollider", &Ragdoll::_rightKneeCollider);
    t.Field("_leftArm", &Ragdoll::_leftArm);
    t.Field("_leftArmCollider", &Ragdoll::_leftArmCollider);
    t.Field("_rightArm", &Ragdoll::_rightArm);
    t.Field("_rightArmCollider", &Ragdoll::_rightArmCollider);
    t.Field("_leftElbow", &Ragdoll::_leftElbow);
    t.Field("_leftElbowCollider", &Ragdoll::_leftElbowCollider);
    t.Field("_rightElbow", &Ragdoll::_rightElbow);
    t.Field("_rightElbowCollider", &Ragdoll::_rightElbowCollider);
    t.Field("_head", &Ragdoll::_head);
    t.Field("_headCollider", &Ragdoll::_headCollider);
    t.Field("_leftFoot", &Ragdoll::_leftFoot);
    t.Field("_rightFoot", &Ragdoll::_rightFoot);
}
