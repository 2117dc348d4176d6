/*
 * Rotation, vector and matrix helpers on top of glm, taking and returning angles in degrees and
 * converting to radians inside. Euler and ToEuler share one axis order and must change together.
 * Directions too short to normalise give a zero vector or the identity rotation instead of NaN,
 * and several functions rely on Normalized for that.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace engine::math {

Quaternion Euler(const Vector3& d) {
    // Fixed-axis order z, x, y equals the product Ry * Rx * Rz applied to a vector.
    Quaternion qx = glm::angleAxis(d.x * Deg2Rad, Vector3(1, 0, 0));
    Quaternion qy = glm::angleAxis(d.y * Deg2Rad, Vector3(0, 1, 0));
    Quaternion qz = glm::angleAxis(d.z * Deg2Rad, Vector3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

namespace {
// Brings an angle into [0, 360): -30 becomes 330. A tiny negative such as -0.000001 rounds to
// exactly 360 after the addition, which the last test turns into 0.
float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0)
        a += 360.0f;
    if (a >= 360.0f)
        a -= 360.0f;
    return a;
}
}  // namespace

Vector3 ToEuler(const Quaternion& qIn) {
    // Decompose R = Ry * Rx * Rz. With m = rotation matrix (column-major in glm, m[col][row]):
    // m[2][1] = -sin(x); m[2][0] = sin(y)cos(x); m[2][2] = cos(y)cos(x);
    // m[0][1] = cos(x)sin(z); m[1][1] = cos(x)cos(z).
    glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    float sx = -m[2][1];
    // Rounding can push the value slightly past 1, where asin would return NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // The limit lies at about 89.2 degrees of pitch. Beyond it cos(x) is close to zero, and so are
    // both arguments of each atan2 below.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put the whole turn into y.
        z = 0;
        // With z taken as 0, the first column is (cos y, 0, -sin y), which gives y directly.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {Wrap360(x * Rad2Deg), Wrap360(y * Rad2Deg), Wrap360(z * Rad2Deg)};
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    Vector3 a = Normalized(axis);
    if (a == Vector3(0))
        return Identity();
    return glm::angleAxis(degrees * Deg2Rad, a);
}

Vector3 Normalized(const Vector3& v) {
    float len = glm::length(v);
    // Returns exactly zero, which lets callers compare with Vector3(0) without a tolerance.
    if (len < 1e-5f)
        return Vector3(0);
    return v / len;
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 z = Normalized(forward);
    if (z == Vector3(0))
        return Identity();
    Vector3 x = glm::cross(up, z);
    // A zero up vector lands here too. Looking along (0, 1, 0) uses the X axis as helper and gives
    // (0, 0, 1) as right.
    if (glm::length(x) < 1e-6f) {
        // Forward is parallel to up: pick any right vector that is perpendicular.
        x = glm::cross(std::abs(z.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0), z);
    }
    x = glm::normalize(x);
    Vector3 y = glm::cross(z, x);
    glm::mat3 m(x, y, z);
    return glm::normalize(glm::quat_cast(m));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = Normalized(from), b = Normalized(to);
    if (a == Vector3(0) || b == Vector3(0))
        return Identity();
    return glm::rotation(a, b);
}

float Angle(const Quaternion& a, const Quaternion& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped and the shorter
    // angle results.
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // Angles under roughly 0.16 degrees count as 0, which makes RotateTowards finish on its
    // target.
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * Rad2Deg;
}

float Angle(const Vector3& a, const Vector3& b) {
    float den = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (den < 1e-15f)
        return 0;
    return std::acos(std::clamp(glm::dot(a, b) / den, -1.0f, 1.0f)) * Rad2Deg;
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return glm::slerp(a, b, Clamp01(t));
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0)
        return to;
    // For rotations 90 degrees apart and a step of 30, t is 1/3; a larger step than the angle is
    // capped at 1, so it cannot overshoot.
    return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
    Vector3 d = target - current;
    float len = glm::length(d);
    // The zero test matters when maxDistance is negative, where the division below would otherwise
    // be by zero.
    if (len <= maxDistance || len == 0)
        return target;
    return current + d / len * maxDistance;
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta)
        return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Matrix4 TRS(const Vector3& p, const Quaternion& r, const Vector3& s) {
    Matrix4 m = glm::mat4_cast(r);
    // Scaling the rotation's columns equals T * R * S, so a point is scaled first, then rotated,
    // then moved.
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vector4(p, 1);
    return m;
}

}  // namespace engine::math
