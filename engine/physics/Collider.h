#pragma once
/// Colliders: the shapes that touch, block and trigger. A collider belongs to the nearest
/// Rigidbody on its object or an ancestor (a compound body) and otherwise stands still as part of
/// the level. Its layer is its object's layer.
///
/// Scene-file fields: `_isTrigger` (bool), `_center` (local centre); BoxCollider `_size`;
/// SphereCollider `_radius`; CapsuleCollider `_radius`, `_height` (whole length, end caps
/// included), `_direction` (0 = x, 1 = y, 2 = z).
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Geometry.h"

namespace engine {

class Rigidbody;
class PhysicsSystem;
class Transform;

class Collider : public Component {
    SWL_REFLECT(Collider);

  public:
    bool IsTrigger() const { return _isTrigger; }
    /// A trigger reports overlaps (OnTriggerEnter/Exit) and blocks nothing.
    void SetIsTrigger(bool trigger);
    Vector3 GetCenter() const { return _center; }
    void SetCenter(const Vector3& center);
    /// The body this collider belongs to, or nullptr for a still collider.
    Rigidbody* GetAttachedRigidbody() const;
    /// World bounds as the physics last saw them (after a step or a query's sync).
    Vector3 GetBoundsMin() const;
    Vector3 GetBoundsMax() const;

    /// The shape's own values, before a transform places it.
    struct LocalShape {
        enum Kind : std::uint8_t { Box, Sphere, Capsule } kind = Capsule;
        Vector3 center{0};
        Vector3 size{1};    // box
        float radius = 0;   // sphere, capsule
        float height = 0;   // capsule
        int direction = 1;  // capsule
    };
    virtual LocalShape GetLocalShape() const = 0;
    /// A shape placed in world space by a local-to-world matrix.
    static geom::WorldShape PlaceShape(const LocalShape& local, const Matrix4& localToWorld);
    /// What placing a capsule takes from the matrix's turn and scale alone (its first three
    /// columns): a crowd's units run for long stretches without turning, and their capsules are
    /// then placed again from the centre alone.
    struct CapsuleAxes {
        Vector3 columns[3]{Vector3(0), Vector3(0), Vector3(0)};
        Vector3 offset{0};  // from the centre to the centre of either end's sphere
        float radius = 0;
        bool known = false;
    };
    /// PlaceShape, with the axes kept from the last call for the same local shape (forget them,
    /// `known = false`, when the local shape changes); the same shape in every bit.
    static geom::WorldShape PlaceShape(const LocalShape& local, const Matrix4& localToWorld,
                                       CapsuleAxes& kept);
    /// The collider's shape in world space for this local-to-world matrix.
    geom::WorldShape ComputeWorldShape(const Matrix4& localToWorld) const {
        return PlaceShape(GetLocalShape(), localToWorld);
    }

    void OnEnable() override;
    void OnDisable() override;

  private:
    static void FindCapsuleAxes(const LocalShape& local, const Matrix4& localToWorld, CapsuleAxes& axes);
    static geom::WorldShape PlaceCapsule(const LocalShape& local, const Matrix4& localToWorld,
                                         const CapsuleAxes& axes);

  protected:
    Collider() : Component(kNone) {}
    /// Tells the physics that the shape's values changed.
    void MarkChanged();

    bool _isTrigger = false;
    Vector3 _center{0};

  private:
    friend class PhysicsSystem;
    std::int32_t slot_ = -1;  // index in the physics system's tables while enabled
    std::uint32_t id_ = 0;
    const geom::WorldShape& CurrentShape() const;
    geom::WorldShape shape_;  // the last one the physics saw, while not enabled
};

class BoxCollider : public Collider {
    SWL_REFLECT(BoxCollider);

  public:
    BoxCollider() = default;
    Vector3 GetSize() const { return _size; }
    void SetSize(const Vector3& size);
    LocalShape GetLocalShape() const override;

  private:
    Vector3 _size{1};
};

class SphereCollider : public Collider {
    SWL_REFLECT(SphereCollider);

  public:
    SphereCollider() = default;
    float GetRadius() const { return _radius; }
    void SetRadius(float radius);
    LocalShape GetLocalShape() const override;

  private:
    float _radius = 0.5f;
};

class CapsuleCollider : public Collider {
    SWL_REFLECT(CapsuleCollider);

  public:
    CapsuleCollider() = default;
    float GetRadius() const { return _radius; }
    void SetRadius(float radius);
    /// Whole length along the axis, end caps included; never less than twice the radius.
    float GetHeight() const { return _height; }
    void SetHeight(float height);
    /// Axis of the capsule in local space: 0 = x, 1 = y, 2 = z.
    int GetDirection() const { return _direction; }
    void SetDirection(int axis);
    LocalShape GetLocalShape() const override;

  private:
    float _radius = 0.5f;
    float _height = 2.0f;
    int _direction = 1;
};

/// One point where two colliders touch.
struct ContactPoint {
    Vector3 point{0};
    /// Points away from the other collider, toward the one receiving the call.
    Vector3 normal{0, 1, 0};
    /// Negative when the shapes overlap.
    float separation = 0;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

/// What OnCollisionEnter/Exit receive. Pointers are valid for the duration of the call only; keep
/// a Ref to hold on to any of them.
struct Collision {
    Collider* collider = nullptr;    ///< the other collider
    Rigidbody* rigidbody = nullptr;  ///< the other collider's body, if any
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    /// Where they touch; empty on exit.
    std::vector<ContactPoint> contacts;
    /// Velocity of the receiver's body relative to the other's (zero for still colliders).
    Vector3 relativeVelocity{0};
    int ContactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<std::size_t>(i)); }
};

}  // namespace engine
