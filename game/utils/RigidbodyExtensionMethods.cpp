/*
 * Turns, pushes and locks a rigid body through its own velocity, force, constraint and rotation
 * calls; the transform is only read, for the body's axes. The overload with three separate angles
 * packs them into a vector and hands over to the Euler one.
 */
#include "game/utils/RigidbodyExtensionMethods.h"

#include "engine/core/Transform.h"

using engine::Vector3;

// The speed is read before the new velocity is set, so a direction of length 1 keeps it and a body
// at rest stays at rest. With velocity (3, 0, 4) the speed is 5, and direction (0, 2, 0) gives (0,
// 10, 0).
void RigidbodyExtensionMethods::ChangeDirection(engine::Rigidbody& rigidbody, const Vector3& direction) {
    rigidbody.SetVelocity(direction * glm::length(rigidbody.GetVelocity()));
}

void RigidbodyExtensionMethods::Jump(engine::Rigidbody& rigidbody, float jumpForce) {
    rigidbody.AddForce(rigidbody.GetTransform()->Up() * jumpForce, engine::ForceMode::VelocityChange);
}

// The freeze calls do not add up: FreezeRotation after this one leaves the position free again.
// Use FreezeAll to hold both.
void RigidbodyExtensionMethods::FreezePosition(engine::Rigidbody& rigidbody) {
    rigidbody.SetConstraints(engine::RigidbodyConstraints::FreezePosition);
}

void RigidbodyExtensionMethods::FreezeRotation(engine::Rigidbody& rigidbody) {
    rigidbody.SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
}

void RigidbodyExtensionMethods::FreezeAll(engine::Rigidbody& rigidbody) {
    rigidbody.SetConstraints(engine::RigidbodyConstraints::FreezeAll);
}

void RigidbodyExtensionMethods::Rotate(engine::Rigidbody& rigidbody, float xAngle, float yAngle, float zAngle,
                                       Space relativeTo) {
    Rotate(rigidbody, Vector3(xAngle, yAngle, zAngle), relativeTo);
}

void RigidbodyExtensionMethods::Rotate(engine::Rigidbody& rigidbody, const Vector3& eulerAngles,
                                       Space relativeTo) {
    Vector3 angles = eulerAngles;
    if (relativeTo == Space::Self)
        angles = rigidbody.GetTransform()->TransformDirection(angles);
    rigidbody.MoveRotation(rigidbody.GetRotation() * engine::math::Euler(angles));
}

void RigidbodyExtensionMethods::Rotate(engine::Rigidbody& rigidbody, const Vector3& axis, float angle,
                                       Space relativeTo) {
    Vector3 a = axis;
    if (relativeTo == Space::Self)
        a = rigidbody.GetTransform()->TransformDirection(a);
    rigidbody.MoveRotation(rigidbody.GetRotation() * engine::math::AngleAxis(angle, a));
}
