#pragma once
/// Rigid bodies. A dynamic body (not kinematic, not frozen on every axis) is simulated and writes
/// its pose back to its transform after each step. A kinematic body, and a body frozen on all six
/// axes, follows its transform: game code moves it (directly or with MovePosition/MoveRotation)
/// and the physics sees the new place at the next step.
///
/// Scene-file fields: `_mass`, `_drag`, `_angularDrag`, `_useGravity`, `_isKinematic`,
/// `_constraints` (RigidbodyConstraints flags: a number, or a name such as "FreezeAll").
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine {

class PhysicsSystem;

enum class ForceMode : std::uint8_t {
    Force = 0,           ///< mass × acceleration, over the next step
    Acceleration = 5,    ///< acceleration over the next step, mass ignored
    Impulse = 1,         ///< instant change of momentum
    VelocityChange = 2,  ///< instant change of velocity, mass ignored
};

/// Frozen axes as flags (combine with |).
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(int(a) | int(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(int(a) & int(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return RigidbodyConstraints(~int(a) & 126);
}
constexpr bool HasAny(RigidbodyConstraints a, RigidbodyConstraints b) {
    return (int(a) & int(b)) != 0;
}

class Rigidbody : public Component {
    SWL_REFLECT(Rigidbody);

  public:
    Rigidbody() : Component(kNone) {}

    float GetMass() const { return _mass; }
    void SetMass(float mass);
    float GetDrag() const { return _drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);
    bool GetUseGravity() const { return _useGravity; }
    void SetUseGravity(bool use);
    bool IsKinematic() const { return _isKinematic; }
    void SetIsKinematic(bool kinematic);
    RigidbodyConstraints GetConstraints() const { return _constraints; }
    void SetConstraints(RigidbodyConstraints constraints);
    /// Simulated by the physics (not kinematic and free on at least one axis).
    bool IsDynamic() const {
        return !_isKinematic &&
               (_constraints & RigidbodyConstraints::FreezeAll) != RigidbodyConstraints::FreezeAll;
    }

    /// World velocity. For a body that follows its transform, the motion of the last step.
    Vector3 GetVelocity() const;
    void SetVelocity(const Vector3& v);
    /// Radians per second about world axes.
    Vector3 GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3& w);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    /// Pose of the body (its object's transform).
    Vector3 GetPosition() const;
    Quaternion GetRotation() const;
    /// Moves the body to the pose at the next step: the way to drive a kinematic body. A dynamic
    /// body is placed there (teleported) at the next step.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsSystem;
    void MarkChanged();

    float _mass = 1;
    float _drag = 0;
    float _angularDrag = 0.05f;
    bool _useGravity = true;
    bool _isKinematic = false;
    RigidbodyConstraints _constraints = RigidbodyConstraints::None;

    // Run-time state: kept here while the body has no simulated twin (not yet stepped, or
    // following its transform), handed to it on creation.
    Vector3 velocity_{0};
    Vector3 angularVelocity_{0};
    Vector3 pendingForce_{0}, pendingTorque_{0};
    bool hasMovePosition_ = false, hasMoveRotation_ = false;
    Vector3 movePosition_{0};
    Quaternion moveRotation_{1, 0, 0, 0};
    bool sleepRequest_ = false;
    std::int32_t slot_ = -1;
    std::uint32_t id_ = 0;
};

}  // namespace engine

template <>
struct engine::EnumIsFlags<engine::RigidbodyConstraints> : std::true_type {};
template <>
struct engine::EnumNames<engine::RigidbodyConstraints> {
    static std::vector<std::pair<std::string, int>>& Table() {
        static std::vector<std::pair<std::string, int>> t = {
            {"None", 0},
            {"FreezePositionX", 2},
            {"FreezePositionY", 4},
            {"FreezePositionZ", 8},
            {"FreezeRotationX", 16},
            {"FreezeRotationY", 32},
            {"FreezeRotationZ", 64},
            {"FreezePosition", 14},
            {"FreezeRotation", 112},
            {"FreezeAll", 126},
        };
        return t;
    }
};
