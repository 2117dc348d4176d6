#pragma once
// Operations on vectors (see ExtensionMethods.h for how the groups are written).
#include <span>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"

class VectorExtensionMethods {
  public:
    VectorExtensionMethods() = delete;

    /// The first of the nearest points to position; the zero vector when there is none.
    static engine::Vector3 GetClosest(const engine::Vector3& position,
                                      std::span<const engine::Vector3> otherPositions);
    static engine::Vector3 GetMidPoint(const engine::Vector3& first, const engine::Vector3& second);
    /// The negated up, right and forward directions of t.
    static engine::Vector3 down(const engine::Transform& t);
    static engine::Vector3 left(const engine::Transform& t);
    static engine::Vector3 backward(const engine::Transform& t);
    static float GetDistanceTo(const engine::Vector3& first, const engine::Vector3& second);
    static engine::Vector2 ToVector2(const engine::Vector3& v);
    static engine::Vector3 ToVector3(const engine::Vector2& v, float z);

    static engine::Vector3 SetX(engine::Vector3 v, float value);
    static engine::Vector3 SetY(engine::Vector3 v, float value);
    static engine::Vector3 SetZ(engine::Vector3 v, float value);
    static engine::Vector2 SetX(engine::Vector2 v, float value);
    static engine::Vector2 SetY(engine::Vector2 v, float value);
    /// The 3D vector (v.x, v.y, z).
    static engine::Vector3 SetZ(const engine::Vector2& v, float z);

    static engine::Vector3 AddX(engine::Vector3 v, float value);
    static engine::Vector3 AddY(engine::Vector3 v, float value);
    static engine::Vector3 AddZ(engine::Vector3 v, float value);
    static engine::Vector2 AddX(engine::Vector2 v, float value);
    static engine::Vector2 AddY(engine::Vector2 v, float value);
};
