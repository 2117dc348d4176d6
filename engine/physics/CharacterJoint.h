#pragma once
/// A ball-and-socket joint with a twist limit and swing limits, for ragdolls: holds this object's
/// Rigidbody to `connectedBody` (or to a fixed point in the world when that is empty).
///
/// Scene-file fields: `_connectedBody` (Rigidbody), `_anchor` (local to this object),
/// `_axis` (twist axis, local), `_swingAxis` (local), `_autoConfigureConnectedAnchor`,
/// `_connectedAnchor` (local to the connected body; world point without one), `_lowTwistLimit`,
/// `_highTwistLimit`, `_swing1Limit`, `_swing2Limit` (degrees).
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace engine {

class Rigidbody;
class PhysicsSystem;

class CharacterJoint : public Component {
    SWL_REFLECT(CharacterJoint);

  public:
    CharacterJoint() : Component(kNone) {}

    Rigidbody* GetConnectedBody() const { return _connectedBody.Get(); }
    void SetConnectedBody(Rigidbody* body);
    Vector3 GetAnchor() const { return _anchor; }
    void SetAnchor(const Vector3& anchor);
    Vector3 GetAxis() const { return _axis; }
    void SetAxis(const Vector3& axis);
    Vector3 GetSwingAxis() const { return _swingAxis; }
    void SetSwingAxis(const Vector3& axis);
    /// When on, the connected anchor is taken where the anchor is when the joint forms, so the
    /// bodies keep their relative placement.
    bool GetAutoConfigureConnectedAnchor() const { return _autoConfigureConnectedAnchor; }
    void SetAutoConfigureConnectedAnchor(bool on);
    Vector3 GetConnectedAnchor() const { return _connectedAnchor; }
    void SetConnectedAnchor(const Vector3& anchor);
    float GetLowTwistLimit() const { return _lowTwistLimit; }
    float GetHighTwistLimit() const { return _highTwistLimit; }
    float GetSwing1Limit() const { return _swing1Limit; }
    float GetSwing2Limit() const { return _swing2Limit; }
    void SetTwistLimits(float low, float high);
    void SetSwingLimits(float swing1, float swing2);

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsSystem;
    void MarkChanged();

    Ref<Rigidbody> _connectedBody;
    Vector3 _anchor{0};
    Vector3 _axis{1, 0, 0};
    Vector3 _swingAxis{0, 1, 0};
    bool _autoConfigureConnectedAnchor = true;
    Vector3 _connectedAnchor{0};
    float _lowTwistLimit = -20;
    float _highTwistLimit = 70;
    float _swing1Limit = 40;
    float _swing2Limit = 40;
    std::int32_t slot_ = -1;
};

}  // namespace engine
