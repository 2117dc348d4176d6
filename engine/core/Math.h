#pragma once
/// Vectors, rotations and colours of the host, on glm.
///
/// Space: Y is up, +Z forward, +X right (left-handed, as the game data assume). Angles in the
/// public API are degrees. Euler angles (x, y, z) turn about z first, then x, then y, each about
/// the fixed world axes; a positive turn about Y takes +Z toward +X.
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    friend constexpr bool operator==(const Color&, const Color&) = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

namespace math {

inline constexpr float Deg2Rad = 0.017453292519943295f;
inline constexpr float Rad2Deg = 57.29577951308232f;

inline const Vector3 Up{0, 1, 0};
inline const Vector3 Forward{0, 0, 1};
inline const Vector3 Right{1, 0, 0};

inline Quaternion Identity() {
    return Quaternion(1, 0, 0, 0);
}

/// Rotation of Euler angles in degrees: z first, then x, then y (fixed axes).
Quaternion Euler(const Vector3& degrees);
inline Quaternion Euler(float x, float y, float z) {
    return Euler(Vector3(x, y, z));
}
/// Euler angles in degrees, each in [0, 360), of a rotation (inverse of Euler).
Vector3 ToEuler(const Quaternion& q);
/// Rotation of an angle in degrees about an axis.
Quaternion AngleAxis(float degrees, const Vector3& axis);
/// Rotation whose +Z points along forward and whose +Y is as close to up as it can be. A zero
/// forward gives the identity.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));
/// Rotation taking direction from onto direction to.
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
/// Angle in degrees between two rotations.
float Angle(const Quaternion& a, const Quaternion& b);
/// Angle in degrees between two directions.
float Angle(const Vector3& a, const Vector3& b);

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance);
float MoveTowards(float current, float target, float maxDelta);

inline float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline Color Lerp(const Color& a, const Color& b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
/// Length of v, or 0 for the zero vector.
inline float Magnitude(const Vector3& v) {
    return glm::length(v);
}
/// v scaled to length 1, or the zero vector when v is (nearly) zero.
Vector3 Normalized(const Vector3& v);
inline float Distance(const Vector3& a, const Vector3& b) {
    return glm::length(a - b);
}

/// Translation, rotation, scale matrix.
Matrix4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);

}  // namespace math
}  // namespace engine
