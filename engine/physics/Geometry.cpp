/*
 * Answers overlap, closest-point and ray questions about single world-space shapes, keeping no
 * state between calls. Touch picks a pair test by shape kind; capsules reduce to distances between
 * segments compared with radii, and box tests run either in the box's own frame or on projections
 * along separating axes. The exact tests read only the centre, segment, axes, half extents and
 * radius, while ComputeBounds derives lo and hi from those, so it has to run again after a shape
 * moves before bounds are compared.
 */
#include "engine/physics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::geom {

namespace {

// One threshold serves for lengths, squared lengths and direction components alike. Against a
// squared length it stands for a length of about 0.0003.
constexpr float kEps = 1e-7f;

// Dot products undo the box rotation only because the axes are unit length and perpendicular;
// ToWorld is the inverse under the same condition.
Vector3 ToLocal(const WorldShape& box, const Vector3& p) {
    Vector3 d = p - box.a;
    return {glm::dot(d, box.axis[0]), glm::dot(d, box.axis[1]), glm::dot(d, box.axis[2])};
}

Vector3 ToWorld(const WorldShape& box, const Vector3& l) {
    return box.a + box.axis[0] * l.x + box.axis[1] * l.y + box.axis[2] * l.z;
}

Vector3 ClampToBox(const Vector3& local, const Vector3& half) {
    return glm::clamp(local, -half, half);
}

// Squared distance from the point p0 + t*d (t in [0,1]) to the box [-h, h], minimised exactly: the
// function is a convex piecewise quadratic whose pieces change where the point crosses a face plane.
float SegmentBoxLocal(const Vector3& p0, const Vector3& d, const Vector3& h, float& tBest) {
    float breaks[8];
    int n = 0;
    breaks[n++] = 0;
    breaks[n++] = 1;
    for (int k = 0; k < 3; ++k) {
        // Along this axis the point hardly moves, so it crosses no face, and the division below
        // would blow up.
        if (std::fabs(d[k]) < kEps)
            continue;
        for (float bound : {-h[k], h[k]}) {
            float t = (bound - p0[k]) / d[k];
            if (t > 0 && t < 1)
                breaks[n++] = t;
        }
    }
    // At most eight values: a plain insertion sort.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && breaks[j - 1] > breaks[j]; --j)
            std::swap(breaks[j - 1], breaks[j]);
    float best = std::numeric_limits<float>::max();
    tBest = 0;
    for (int i = 0; i + 1 < n; ++i) {
        float t0 = breaks[i], t1 = breaks[i + 1];
        // No face plane is crossed inside a piece, so the midpoint tells which faces the whole
        // piece lies beyond.
        float mid = (t0 + t1) * 0.5f;
        // On this piece each axis is either inside its slab or beyond one fixed face.
        float qa = 0, qb = 0;
        for (int k = 0; k < 3; ++k) {
            float v = p0[k] + d[k] * mid;
            float face;
            if (v > h[k])
                face = h[k];
            else if (v < -h[k])
                face = -h[k];
            else
                continue;
            // (p0 + d t - face)^2 = d^2 t^2 + 2 d (p0 - face) t + ...
            qa += d[k] * d[k];
            qb += 2 * d[k] * (p0[k] - face);
        }
        // The vertex of the parabola, held within the piece. When qa is near zero the distance is
        // constant here and either end will do. Example: half extents 1, p0 = (-2, 2, 0), d = (4,
        // 0, 0): the first piece is [0, 0.25] with qa = 16 and qb = -8, so t = 0.25 and the
        // squared distance is 1.
        float t = qa > kEps ? std::clamp(-qb / (2 * qa), t0, t1) : t0;
        Vector3 p = p0 + d * t;
        Vector3 c = ClampToBox(p, h);
        Vector3 diff = p - c;
        float dist2 = glm::dot(diff, diff);
        if (dist2 < best) {
            best = dist2;
            tBest = t;
        }
        if (best == 0)
            break;
    }
    if (n == 2 && best == std::numeric_limits<float>::max()) {
        Vector3 diff = p0 - ClampToBox(p0, h);
        best = glm::dot(diff, diff);
    }
    return best;
}

bool CapsuleCapsule(const WorldShape& a, const WorldShape& b, float offset, ShapeContact* c) {
    float s, t;
    float d2 = SegmentSegment(a.a, a.b, b.a, b.b, s, t);
    float reach = a.radius + b.radius + offset;
    // Compared squared, so the root is taken only when a contact is wanted. A miss leaves the
    // contact as it was.
    if (d2 >= reach * reach)
        return false;
    if (c) {
        Vector3 pa = a.a + (a.b - a.a) * s;
        Vector3 pb = b.a + (b.b - b.a) * t;
        float d = std::sqrt(d2);
        // When the segments meet there is no direction between them, so up is used to keep the
        // normal unit length.
        Vector3 n = d > kEps ? (pa - pb) / d : Vector3(0, 1, 0);
        // The offset is left out, so a touching pair can report a small positive distance: radii
        // 0.5 and 0.5, offset 0.01 and d = 1.005 give 0.005.
        c->distance = d - a.radius - b.radius;
        c->normal = n;
        c->pointOnA = pa - n * a.radius;
        c->pointOnB = pb + n * b.radius;
    }
    return true;
}

// a is the capsule, b the box; the normal points from the box toward the capsule.
bool CapsuleBox(const WorldShape& cap, const WorldShape& box, float offset, ShapeContact* c) {
    // In the box frame the box is centred and axis-aligned; the change of frame is rigid, so
    // distances and the parameter t carry over.
    Vector3 p0 = ToLocal(box, cap.a);
    Vector3 d = ToLocal(box, cap.b) - p0;
    float t;
    float d2 = SegmentBoxLocal(p0, d, box.half, t);
    float reach = cap.radius + offset;
    if (d2 >= reach * reach)
        return false;
    if (c) {
        Vector3 p = p0 + d * t;
        Vector3 q = ClampToBox(p, box.half);
        float dist = std::sqrt(d2);
        Vector3 nLocal;
        if (dist > kEps) {
            nLocal = (p - q) / dist;
            c->distance = dist - cap.radius;
        } else {
            // The segment passes through the box: push out through the nearest face.
            Vector3 depth = box.half - glm::abs(p);
            // The axis with the least depth is the shortest way out. With half extents 1 and p =
            // (0.2, 0.9, 0) the depths are 0.8, 0.1 and 1, so the normal is +y and the distance is
            // -0.1 minus the radius.
            int k = depth.x < depth.y ? (depth.x < depth.z ? 0 : 2) : (depth.y < depth.z ? 1 : 2);
            nLocal = Vector3(0);
            nLocal[k] = p[k] >= 0 ? 1.0f : -1.0f;
            q[k] = nLocal[k] * box.half[k];
            c->distance = -depth[k] - cap.radius;
        }
        Vector3 n = box.axis[0] * nLocal.x + box.axis[1] * nLocal.y + box.axis[2] * nLocal.z;
        c->normal = n;
        c->pointOnB = ToWorld(box, q);
        c->pointOnA = ToWorld(box, p) - n * cap.radius;
    }
    return true;
}

bool BoxBox(const WorldShape& a, const WorldShape& b, float offset, ShapeContact* c) {
    // Separating axes: three face normals of each box and their nine cross products.
    Vector3 t = b.a - a.a;
    float minOverlap = std::numeric_limits<float>::max();
    Vector3 minAxis(0, 1, 0);
    // Returns false when this axis separates the boxes, which ends the whole test, and otherwise
    // remembers the axis of least overlap.
    auto test = [&](Vector3 axis) {
        float len = glm::length(axis);
        // Parallel edges give a cross product near zero, which has no direction to test; the face
        // normals cover that case.
        if (len < 1e-5f)
            return true;
        axis /= len;
        float ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += a.half[i] * std::fabs(glm::dot(a.axis[i], axis));
            rb += b.half[i] * std::fabs(glm::dot(b.axis[i], axis));
        }
        float dist = std::fabs(glm::dot(t, axis));
        float overlap = ra + rb - dist;
        // Boxes with a gap smaller than the offset still touch. Half extents 1 and centres 2.005
        // apart give an overlap of -0.005, which passes with an offset of 0.01.
        if (overlap <= -offset)
            return false;
        if (overlap < minOverlap) {
            minOverlap = overlap;
            // t runs from a to b, so the axis is flipped where needed to point from b toward a.
            minAxis = glm::dot(t, axis) > 0 ? -axis : axis;
        }
        return true;
    };
    // Face normals go first, and the strict comparison above lets them win ties against edge axes.
    for (int i = 0; i < 3; ++i)
        if (!test(a.axis[i]) || !test(b.axis[i]))
            return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!test(glm::cross(a.axis[i], b.axis[j])))
                return false;
    if (c) {
        // One round of clamping, b's centre into a and then that point into b. The points are
        // approximate and need not be separated along the normal.
        Vector3 pa = ToWorld(a, ClampToBox(ToLocal(a, b.a), a.half));
        Vector3 pb = ToWorld(b, ClampToBox(ToLocal(b, pa), b.half));
        c->distance = -minOverlap;
        c->normal = minAxis;
        c->pointOnA = pa;
        c->pointOnB = pb;
    }
    return true;
}

}  // namespace

void WorldShape::ComputeBounds() {
    if (kind == ShapeKind::Capsule) {
        lo = glm::min(a, b) - Vector3(radius);
        hi = glm::max(a, b) + Vector3(radius);
        return;
    }
    Vector3 ext(0);
    // Each world axis collects the absolute share of all three box axes: a unit-half box turned 45
    // degrees about y reaches 1.414 along x.
    for (int i = 0; i < 3; ++i)
        ext += glm::abs(axis[i]) * half[i];
    lo = a - ext;
    hi = a + ext;
}

float SegmentSegment(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2, float& s,
                     float& t) {
    Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    // Segments without length are spheres or plain points; they are split off first because the
    // general case divides by both squared lengths.
    if (a <= kEps && e <= kEps) {
        s = t = 0;
        return glm::dot(r, r);
    }
    if (a <= kEps) {
        s = 0;
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float cc = glm::dot(d1, r);
        if (e <= kEps) {
            t = 0;
            s = std::clamp(-cc / a, 0.0f, 1.0f);
        } else {
            float b = glm::dot(d1, d2);
            float denom = a * e - b * b;
            // For nearly parallel segments many pairs are equally near, so s starts at 0 and t
            // follows from it.
            s = denom > kEps ? std::clamp((b * f - cc * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // Once t is pinned to an end, the old s no longer belongs to it, so s is solved again
            // for that end point.
            if (t < 0) {
                t = 0;
                s = std::clamp(-cc / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - cc) / a, 0.0f, 1.0f);
            }
        }
    }
    Vector3 diff = (p1 + d1 * s) - (p2 + d2 * t);
    return glm::dot(diff, diff);
}

bool Touch(const WorldShape& a, const WorldShape& b, float offset, ShapeContact* contact) {
    if (a.kind == ShapeKind::Capsule && b.kind == ShapeKind::Capsule)
        return CapsuleCapsule(a, b, offset, contact);
    if (a.kind == ShapeKind::Box && b.kind == ShapeKind::Box)
        return BoxBox(a, b, offset, contact);
    if (a.kind == ShapeKind::Capsule)
        return CapsuleBox(a, b, offset, contact);
    // CapsuleBox takes the capsule first, so the arguments are swapped, and the points and normal
    // are turned back to the caller's order.
    bool hit = CapsuleBox(b, a, offset, contact);
    if (hit && contact) {
        std::swap(contact->pointOnA, contact->pointOnB);
        contact->normal = -contact->normal;
    }
    return hit;
}

bool RayBounds(const Vector3& o, const Vector3& inv, const Vector3& lo, const Vector3& hi, float maxDist) {
    // Starting at 0 makes an origin inside the bounds count as a hit, unlike in RayShape.
    float tmin = 0, tmax = maxDist;
    for (int k = 0; k < 3; ++k) {
        float t1 = (lo[k] - o[k]) * inv[k];
        float t2 = (hi[k] - o[k]) * inv[k];
        // A zero direction component has an infinite inverse, and 0 times infinity is NaN when the
        // origin lies exactly on a face plane.
        if (std::isnan(t1) || std::isnan(t2)) {
            // Parallel to this slab and on its plane: inside only when the origin lies within it.
            if (o[k] < lo[k] || o[k] > hi[k])
                return false;
            continue;
        }
        tmin = std::max(tmin, std::min(t1, t2));
        tmax = std::min(tmax, std::max(t1, t2));
        if (tmin > tmax)
            return false;
    }
    return true;
}

namespace {

// Ray against a sphere from outside; returns t or -1.
float RaySphere(const Vector3& o, const Vector3& d, const Vector3& c, float r) {
    Vector3 oc = o - c;
    // With d of unit length the quadratic's leading factor is 1, and b is half the linear term.
    float b = glm::dot(oc, d);
    float cc = glm::dot(oc, oc) - r * r;
    float h = b * b - cc;
    if (h < 0)
        return -1;
    float t = -b - std::sqrt(h);
    return t >= 0 ? t : -1;
}

}  // namespace

float RayShape(const Vector3& o, const Vector3& d, const WorldShape& s, Vector3& normal) {
    if (s.kind == ShapeKind::Box) {
        Vector3 lo = ToLocal(s, o);
        // A direction is only rotated; ToLocal would also subtract the centre.
        Vector3 ld(glm::dot(d, s.axis[0]), glm::dot(d, s.axis[1]), glm::dot(d, s.axis[2]));
        if (glm::all(glm::lessThanEqual(glm::abs(lo), s.half)))
            return -1;
        float tmin = 0, tmax = std::numeric_limits<float>::max();
        int axis = -1;
        float sign = 1;
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(ld[k]) < kEps) {
                if (std::fabs(lo[k]) > s.half[k])
                    return -1;
                continue;
            }
            float t1 = (-s.half[k] - lo[k]) / ld[k];
            float t2 = (s.half[k] - lo[k]) / ld[k];
            // The ray enters through the negative face unless it runs backwards along the axis.
            // From -3 with direction 1 and half extent 1, t1 = 2, t2 = 4 and the normal is the
            // negative axis.
            float sg = -1;
            if (t1 > t2) {
                std::swap(t1, t2);
                sg = 1;
            }
            if (t1 > tmin) {
                tmin = t1;
                axis = k;
                sign = sg;
            }
            tmax = std::min(tmax, t2);
            if (tmin > tmax)
                return -1;
        }
        if (axis < 0)
            return -1;
        normal = s.axis[axis] * sign;
        return tmin;
    }
    // Capsule: the nearest of the side cylinder and the two end spheres.
    Vector3 ba = s.b - s.a;
    float len2 = glm::dot(ba, ba);
    {
        float t;
        float s0;
        // Origin inside the capsule: no hit.
        float dist2 = SegmentSegment(o, o, s.a, s.b, s0, t);
        if (dist2 <= s.radius * s.radius)
            return -1;
    }
    float best = -1;
    if (len2 > kEps) {
        Vector3 oa = o - s.a;
        float baba = len2, bard = glm::dot(ba, d), baoa = glm::dot(ba, oa);
        float rdoa = glm::dot(d, oa), oaoa = glm::dot(oa, oa);
        // Everything is scaled by the squared axis length, which avoids normalising the axis. This
        // term vanishes when the ray runs along the axis, where only the end spheres can be hit
        // first.
        float a = baba - bard * bard;
        float b = baba * rdoa - baoa * bard;
        float c = baba * oaoa - baoa * baoa - s.radius * s.radius * baba;
        float h = b * b - a * c;
        if (a > kEps && h >= 0) {
            float t = (-b - std::sqrt(h)) / a;
            float y = baoa + t * bard;
            // y is the position along the axis, scaled so that 0 and baba are the two ends;
            // outside that range the point is on the infinite cylinder but not on the capsule.
            if (t >= 0 && y > 0 && y < baba) {
                best = t;
                Vector3 p = o + d * t;
                Vector3 axisPoint = s.a + ba * (y / baba);
                normal = glm::normalize(p - axisPoint);
            }
        }
    }
    // A side hit is final: the capsule lies within the infinite cylinder, so the ray cannot have
    // met an end sphere earlier. On a miss the normal is not written.
    if (best < 0) {
        for (const Vector3& c : {s.a, s.b}) {
            float t = RaySphere(o, d, c, s.radius);
            if (t >= 0 && (best < 0 || t < best)) {
                best = t;
                normal = glm::normalize(o + d * t - c);
            }
        }
    }
    return best;
}

}  // namespace engine::geom
