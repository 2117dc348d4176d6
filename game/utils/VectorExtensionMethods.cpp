/*
 * Helpers for the engine's 2D and 3D vectors: nearest point, midpoint, distance, reversed
 * transform axes, conversions and changes to one component. The functions keep no state between
 * calls, so their order does not matter. The Set and Add functions leave the caller's vector as it
 * was and return the changed one, so a dropped result loses the change.
 */
#include "game/utils/VectorExtensionMethods.h"

#include <limits>

using engine::Vector2;
using engine::Vector3;

// Squared distances rank points as distances do and save a square root. The strict comparison
// keeps the earlier of two equal points: from the origin, (3,0,0) and (0,3,0) both give 9 and the
// first is returned. A zero result can also be a real point at the origin, so a caller whose span
// may be empty must check that itself.
Vector3 VectorExtensionMethods::GetClosest(const Vector3& position, std::span<const Vector3> otherPositions) {
    Vector3 best(0);
    float bestSq = std::numeric_limits<float>::infinity();
    for (const Vector3& p : otherPositions) {
        const Vector3 d = position - p;
        const float sq = glm::dot(d, d);
        if (sq < bestSq) {
            best = p;
            bestSq = sq;
        }
    }
    return best;
}

Vector3 VectorExtensionMethods::GetMidPoint(const Vector3& first, const Vector3& second) {
    return (first + second) * 0.5f;
}

Vector3 VectorExtensionMethods::down(const engine::Transform& t) {
    return -t.Up();
}
Vector3 VectorExtensionMethods::left(const engine::Transform& t) {
    return -t.Right();
}
Vector3 VectorExtensionMethods::backward(const engine::Transform& t) {
    return -t.Forward();
}

float VectorExtensionMethods::GetDistanceTo(const Vector3& first, const Vector3& second) {
    return engine::math::Distance(first, second);
}

// Drops z; ToVector3 needs it passed in again to restore the vector.
Vector2 VectorExtensionMethods::ToVector2(const Vector3& v) {
    return {v.x, v.y};
}
Vector3 VectorExtensionMethods::ToVector3(const Vector2& v, float z) {
    return {v.x, v.y, z};
}

Vector3 VectorExtensionMethods::SetX(Vector3 v, float value) {
    v.x = value;
    return v;
}
Vector3 VectorExtensionMethods::SetY(Vector3 v, float value) {
    v.y = value;
    return v;
}
Vector3 VectorExtensionMethods::SetZ(Vector3 v, float value) {
    v.z = value;
    return v;
}
Vector2 VectorExtensionMethods::SetX(Vector2 v, float value) {
    v.x = value;
    return v;
}
Vector2 VectorExtensionMethods::SetY(Vector2 v, float value) {
    v.y = value;
    return v;
}
// Unlike its 3D namesake this widens the type, since a 2D vector has no z to replace.
Vector3 VectorExtensionMethods::SetZ(const Vector2& v, float z) {
    return {v.x, v.y, z};
}

Vector3 VectorExtensionMethods::AddX(Vector3 v, float value) {
    v.x += value;
    return v;
}
Vector3 VectorExtensionMethods::AddY(Vector3 v, float value) {
    v.y += value;
    return v;
}
Vector3 VectorExtensionMethods::AddZ(Vector3 v, float value) {
    v.z += value;
    return v;
}
Vector2 VectorExtensionMethods::AddX(Vector2 v, float value) {
    v.x += value;
    return v;
}
Vector2 VectorExtensionMethods::AddY(Vector2 v, float value) {
    v.y += value;
    return v;
}
