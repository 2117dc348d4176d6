/*
 * Turns each collider's local box, sphere or capsule into a world-space shape and keeps the
 * physics system told about changes. Enabling registers the collider with the system, and the
 * setters store a value and then notify through MarkChanged; no shape is rebuilt in the setters
 * themselves. GetLocalShape gathers the fields into one plain description, which PlaceShape
 * combines with a matrix. Bounds are read back through CurrentShape, from the system's table or
 * the collider's own copy.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Gives null when there is no current world, so disabling or changing a collider then does nothing
// instead of failing.
PhysicsSystem* System() {
    World* w = World::Current();
    return w ? w->FindSystem<PhysicsSystem>() : nullptr;
}

Vector3 Column(const Matrix4& m, int k) {
    return Vector3(m[k]);
}

}  // namespace

void Collider::OnEnable() {
    World::Get().GetSystem<PhysicsSystem>().AddCollider(*this);
}

void Collider::OnDisable() {
    if (PhysicsSystem* s = System())
        s->RemoveCollider(*this);
}

// Does not check whether the collider is enabled, so ColliderChanged can be called for one the
// system does not hold.
void Collider::MarkChanged() {
    if (PhysicsSystem* s = System())
        s->ColliderChanged(*this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (_isTrigger == trigger)
        return;
    _isTrigger = trigger;
    MarkChanged();
}

void Collider::SetCenter(const Vector3& center) {
    _center = center;
    MarkChanged();
}

// Starts at the collider's own object and climbs. A disabled Rigidbody does not end the search: an
// enabled one on a more distant parent is still found.
Rigidbody* Collider::GetAttachedRigidbody() const {
    for (Transform* t = GetTransform(); t; t = t->GetParent())
        if (auto* rb = t->GetGameObject()->GetComponent<Rigidbody>(); rb && rb->IsEnabled())
            return rb;
    return nullptr;
}

void BoxCollider::SetSize(const Vector3& size) {
    _size = size;
    MarkChanged();
}

Collider::LocalShape BoxCollider::GetLocalShape() const {
    LocalShape l;
    l.kind = LocalShape::Box;
    l.center = _center;
    l.size = _size;
    return l;
}

void SphereCollider::SetRadius(float radius) {
    _radius = radius;
    MarkChanged();
}

Collider::LocalShape SphereCollider::GetLocalShape() const {
    LocalShape l;
    l.kind = LocalShape::Sphere;
    l.center = _center;
    l.radius = _radius;
    return l;
}

void CapsuleCollider::SetRadius(float radius) {
    _radius = radius;
    MarkChanged();
}

void CapsuleCollider::SetHeight(float height) {
    _height = height;
    MarkChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    _direction = std::clamp(axis, 0, 2);
    MarkChanged();
}

Collider::LocalShape CapsuleCollider::GetLocalShape() const {
    LocalShape l;
    l.kind = LocalShape::Capsule;
    l.center = _center;
    l.radius = _radius;
    l.height = _height;
    l.direction = _direction;
    return l;
}

geom::WorldShape Collider::PlaceShape(const LocalShape& l, const Matrix4& m) {
    geom::WorldShape s;
    switch (l.kind) {
        case LocalShape::Box:
            s.kind = geom::ShapeKind::Box;
            s.a = Vector3(m * Vector4(l.center, 1));
            for (int k = 0; k < 3; ++k) {
                Vector3 col = Column(m, k);
                float len = glm::length(col);
                // A collapsed axis has no direction to normalise, so the matching unit axis stands
                // in and the division by a near-zero length is avoided.
                s.axis[k] = len > 1e-9f ? col / len : Vector3(k == 0, k == 1, k == 2);
                // The column's length is the scale on that axis: size 2 at scale 3 gives a half
                // extent of 3. The absolute value keeps a negative size from giving a negative
                // extent.
                s.half[k] = std::fabs(l.size[k]) * 0.5f * len;
            }
            break;
        case LocalShape::Sphere: {
            s.kind = geom::ShapeKind::Capsule;
            // A sphere is a capsule whose two end points coincide.
            s.a = s.b = Vector3(m * Vector4(l.center, 1));
            // A sphere cannot stretch, so the largest axis scale wins: radius 0.5 at scale (1, 2,
            // 3) becomes 1.5.
            float scale =
                std::max({glm::length(Column(m, 0)), glm::length(Column(m, 1)), glm::length(Column(m, 2))});
            s.radius = std::fabs(l.radius) * scale;
            break;
        }
        case LocalShape::Capsule: {
            CapsuleAxes axes;
            FindCapsuleAxes(l, m, axes);
            s = PlaceCapsule(l, m, axes);
            break;
        }
    }
    return s;
}

void Collider::FindCapsuleAxes(const LocalShape& l, const Matrix4& m, CapsuleAxes& axes) {
    for (int k = 0; k < 3; ++k)
        axes.columns[k] = Column(m, k);
    const int k = std::clamp(l.direction, 0, 2);
    Vector3 along = Column(m, k);
    float alongLen = glm::length(along);
    // The radius scales with the larger of the two cross axes, the length with the capsule's axis.
    float cross = std::max(glm::length(Column(m, (k + 1) % 3)), glm::length(Column(m, (k + 2) % 3)));
    axes.radius = std::fabs(l.radius) * cross;
    // The half length includes the round cap, so it may not be less than the radius. At scale 1,
    // height 2 and radius 0.5 give an offset of 0.5 to each side; height 0.5 gives 0, leaving a
    // sphere.
    float halfLength = std::max(std::fabs(l.height) * 0.5f * alongLen, axes.radius);
    Vector3 dir = alongLen > 1e-9f ? along / alongLen : Vector3(0, 1, 0);
    axes.offset = dir * (halfLength - axes.radius);
    axes.known = true;
}

geom::WorldShape Collider::PlaceCapsule(const LocalShape& l, const Matrix4& m, const CapsuleAxes& axes) {
    geom::WorldShape s;
    s.kind = geom::ShapeKind::Capsule;
    const Vector3 centre = Vector3(m * Vector4(l.center, 1));
    s.radius = axes.radius;
    s.a = centre - axes.offset;
    s.b = centre + axes.offset;
    return s;
}

// Reuses the kept axes while the matrix's first three columns are unchanged, so a capsule that
// only moves skips the square roots. Radius, height and direction are not compared: after changing
// one, `known` must be cleared or the old axes stay in use. The centre is read afresh each time.
geom::WorldShape Collider::PlaceShape(const LocalShape& l, const Matrix4& m, CapsuleAxes& kept) {
    if (l.kind != LocalShape::Capsule) {
        kept.known = false;
        return PlaceShape(l, m);
    }
    // Compared bit for bit: equal columns give equal axes, and a zero's sign or a NaN is no
    // exception to that.
    if (!kept.known || std::memcmp(kept.columns, &m[0], sizeof(Vector3)) != 0 ||
        std::memcmp(kept.columns + 1, &m[1], sizeof(Vector3)) != 0 ||
        std::memcmp(kept.columns + 2, &m[2], sizeof(Vector3)) != 0)
        FindCapsuleAxes(l, m, kept);
    return PlaceCapsule(l, m, kept);
}

// PlaceShape assigns neither `lo` nor `hi`, so the bounds depend on whoever stores the shape
// filling them in.
Vector3 Collider::GetBoundsMin() const {
    return CurrentShape().lo;
}

Vector3 Collider::GetBoundsMax() const {
    return CurrentShape().hi;
}

const geom::WorldShape& Collider::CurrentShape() const {
    // While enabled the shape lives in the physics system's table; it is copied back here when
    // the collider leaves it.
    if (const PhysicsSystem* s = slot_ >= 0 ? System() : nullptr)
        if (const geom::WorldShape* shape = s->ShapeOf(*this))
            return *shape;
    return shape_;
}

}  // namespace engine

SWL_TYPE(engine::Collider, engine::Component) {
    t.Field("_isTrigger", &engine::Collider::_isTrigger);
    t.Field("_center", &engine::Collider::_center);
}
SWL_TYPE(engine::BoxCollider, engine::Collider) {
    t.Field("_size", &engine::BoxCollider::_size);
}
SWL_TYPE(engine::SphereCollider, engine::Collider) {
    t.Field("_radius", &engine::SphereCollider::_radius);
}
SWL_TYPE(engine::CapsuleCollider, engine::Collider) {
    t.Field("_radius", &engine::CapsuleCollider::_radius);
    t.Field("_height", &engine::CapsuleCollider::_height);
    t.Field("_direction", &engine::CapsuleCollider::_direction);
}
