#pragma once
/// World-space shapes of the physics layer and the exact tests between them: overlap with a
/// distance, closest points, ray hits. Spheres are capsules whose segment has no length, so two
/// shape kinds cover box, sphere and capsule colliders.
#include <cstdint>

#include "engine/core/Math.h"

namespace engine::geom {

enum class ShapeKind : std::uint8_t { Capsule, Box };

/// A collider's shape in world space, with its bounding box.
struct WorldShape {
    ShapeKind kind = ShapeKind::Capsule;
    Vector3 a{0};  ///< capsule: one end of the segment; box: the centre
    Vector3 b{0};  ///< capsule: the other end of the segment
    float radius = 0;
    Vector3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  ///< box: unit axes in world space
    Vector3 half{0};                                      ///< box: half extents along the axes
    Vector3 lo{0}, hi{0};                                 ///< bounding box

    void ComputeBounds();
    Vector3 Centre() const { return kind == ShapeKind::Box ? a : (a + b) * 0.5f; }
};

/// Closest points of two shapes. distance < 0 means they overlap (its size is then an estimate);
/// the normal points from b toward a.
struct ShapeContact {
    float distance = 0;
    Vector3 pointOnA{0}, pointOnB{0};
    Vector3 normal{0, 1, 0};
};

/// True when the shapes are closer than `offset`; fills the contact when asked.
bool Touch(const WorldShape& a, const WorldShape& b, float offset, ShapeContact* contact = nullptr);

/// Segment-to-segment closest points; returns the squared distance (s, t are the parameters).
float SegmentSegment(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2, float& s,
                     float& t);

/// Ray against a shape (dir is unit length). A ray that starts inside a shape does not hit it,
/// as the surface is seen only from outside. Returns the distance along the ray or a negative value.
float RayShape(const Vector3& origin, const Vector3& dir, const WorldShape& s, Vector3& normal);

/// Ray against a bounding box; returns false when it misses within [0, maxDist].
bool RayBounds(const Vector3& origin, const Vector3& invDir, const Vector3& lo, const Vector3& hi,
               float maxDist);

inline bool BoundsOverlap(const WorldShape& a, const WorldShape& b) {
    return a.lo.x <= b.hi.x && b.lo.x <= a.hi.x && a.lo.y <= b.hi.y && b.lo.y <= a.hi.y && a.lo.z <= b.hi.z &&
           b.lo.z <= a.hi.z;
}

}  // namespace engine::geom
