#pragma once
// Operations on rigid bodies (see ExtensionMethods.h for how the groups are written).
#include "engine/core/Math.h"
#include "engine/physics/Rigidbody.h"

class RigidbodyExtensionMethods {
  public:
    RigidbodyExtensionMethods() = delete;

    /// The space a turn is given in.
    enum class Space { World = 0, Self = 1 };

    /// velocity = direction x (length of the current velocity); direction is not normalised.
    static void ChangeDirection(engine::Rigidbody& rigidbody, const engine::Vector3& direction);
    /// Adds the body's up x jumpForce as an instant change of velocity (mass ignored).
    static void Jump(engine::Rigidbody& rigidbody, float jumpForce = 5);
    /// The three position axes frozen, rotation free.
    static void FreezePosition(engine::Rigidbody& rigidbody);
    /// The three rotation axes frozen, position free.
    static void FreezeRotation(engine::Rigidbody& rigidbody);
    static void FreezeAll(engine::Rigidbody& rigidbody);

    /// Rotate(rigidbody, (xAngle, yAngle, zAngle), relativeTo).
    static void Rotate(engine::Rigidbody& rigidbody, float xAngle, float yAngle, float zAngle,
                       Space relativeTo = Space::Self);
    /// In Self space the angles are first mapped through the body's transform as a direction; the
    /// body then moves (at the next step, through the physics) to its rotation x the rotation of
    /// those Euler angles.
    static void Rotate(engine::Rigidbody& rigidbody, const engine::Vector3& eulerAngles,
                       Space relativeTo = Space::Self);
    /// As above with angle degrees about axis.
    static void Rotate(engine::Rigidbody& rigidbody, const engine::Vector3& axis, float angle,
                       Space relativeTo = Space::Self);
};
