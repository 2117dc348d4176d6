#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

/// The bone set of one unit's body. Play turns the body into a chain of jointed
/// rigid bodies that physics throws away.
class Ragdoll : public engine::Behaviour {
    SWL_REFLECT(Ragdoll);

  public:
    /// The body that carries the thrown ragdoll, or none without a pelvis.
    engine::Rigidbody* Play();

  private:
    engine::Ref<engine::Transform> _pelvis, _middleSpine, _leftHips, _rightHips, _leftKnee, _rightKnee,
        _leftArm, _rightArm, _leftElbow, _rightElbow, _head, _leftFoot, _rightFoot;
    engine::Ref<engine::Collider> _pelvisCollider, _middleSpineCollider, _leftHipsCollider,
        _rightHipsCollider, _leftKneeCollider, _rightKneeCollider, _leftArmCollider, _rightArmCollider,
        _leftElbowCollider, _rightElbowCollider, _headCollider;
};
