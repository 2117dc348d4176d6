#pragma once
/// Position, rotation and scale of a scene object, local to its parent. Every object has exactly
/// one, as its first component. World values are cached and recomputed lazily after a change.
///
/// A change marks only the transform changed, never its subtree: each transform counts its own
/// changes, and its version is the sum of the counts along the path to its root, so a change
/// anywhere above shows in it. A cached world pose remembers the version of the parent it was
/// computed from and is recomputed when that moved on. Moving a crowd's rows thus costs one mark
/// per row, not one per bone of every unit in it; a read walks up to the root, stopping early at
/// transforms already checked since the last change anywhere.
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Prefetch.h"

namespace engine {

class Transform final : public Component {
  public:
    Transform() = default;

    Vector3 GetLocalPosition() const { return localPosition_; }
    Quaternion GetLocalRotation() const { return localRotation_; }
    Vector3 GetLocalScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& r);
    void SetLocalScale(const Vector3& s);
    Vector3 GetLocalEulerAngles() const { return math::ToEuler(localRotation_); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(math::Euler(degrees)); }

    Vector3 GetPosition() const;
    Quaternion GetRotation() const;
    /// World scale, exact for parents without skew.
    Vector3 GetLossyScale() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& r);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& r);
    Vector3 GetEulerAngles() const { return math::ToEuler(GetRotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(math::Euler(degrees)); }

    Vector3 Forward() const { return GetRotation() * Vector3(0, 0, 1); }
    Vector3 Right() const { return GetRotation() * Vector3(1, 0, 0); }
    Vector3 Up() const { return GetRotation() * Vector3(0, 1, 0); }
    void SetForward(const Vector3& f) { SetRotation(math::LookRotation(f)); }

    const Matrix4& LocalToWorld() const;
    Matrix4 WorldToLocal() const { return WorldToLocalCached(); }
    Vector3 TransformPoint(const Vector3& p) const { return Vector3(LocalToWorld() * Vector4(p, 1)); }
    Vector3 InverseTransformPoint(const Vector3& p) const {
        return Vector3(WorldToLocalCached() * Vector4(p, 1));
    }
    Vector3 TransformDirection(const Vector3& d) const { return GetRotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return glm::inverse(GetRotation()) * d; }

    /// Moves by a vector in world space (or local space when `local`).
    void Translate(const Vector3& d, bool local = false);
    /// Turns by Euler angles in degrees about the local axes (or world axes when !local).
    void Rotate(const Vector3& degrees, bool local = true);
    /// Turns so that forward points at the target's world position.
    void LookAt(const Vector3& worldPoint, const Vector3& up = Vector3(0, 1, 0));
    void LookAt(const Transform& target, const Vector3& up = Vector3(0, 1, 0)) {
        LookAt(target.GetPosition(), up);
    }

    // Hierarchy (kept by the objects; these are shortcuts).
    Transform* GetParent() const { return parent_; }
    /// Re-parents. With worldPositionStays the world pose is kept, otherwise the local values.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const;
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    /// Descendant by a slash-separated path of names ("Body/Head"), inactive ones included.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;

    /// Changes whenever the world pose of this transform may have changed (physics uses it to
    /// notice objects moved by game code).
    std::uint32_t Version() const;

    /// Asks the cache for what a read of the world pose touches, without waiting for it. A loop
    /// over a big crowd's scattered transforms calls it a few entries ahead, so the misses of
    /// several entries overlap instead of coming one after another.
    void PrefetchPose() const {
        const char* first = reinterpret_cast<const char*>(&parent_);
        PrefetchBytes(first, static_cast<std::size_t>(reinterpret_cast<const char*>(&inverse_) - first));
    }

  private:
    friend class GameObject;
    friend class Cloner;
    friend class SceneLoader;
    void MarkDirty();
    /// Brings the cached world pose up to date and returns the version.
    std::uint32_t Refresh() const;
    void Recompute(const Transform* parent) const;
    /// The inverse of the world matrix, kept until the pose changes: a parent's children are often
    /// all placed in world space in one frame (a row of a crowd), each asking for it.
    const Matrix4& WorldToLocalCached() const;

    // What a read of the pose needs first sits together: the check, then the cached pose.
    Transform* parent_ = nullptr;  // mirrors the object's parent (GameObject::LinkParent)
    // The version, known good while no transform anywhere changed since `checked_`.
    mutable std::uint64_t checked_ = 0;
    mutable std::uint32_t version_ = 0;
    std::uint32_t changes_ = 0;  // this transform's own changes (re-parentings included)
    // What world_ was computed from: the parent and its version then.
    mutable const Transform* parentSeen_ = nullptr;
    mutable std::uint32_t parentVersionSeen_ = 0;
    mutable bool dirty_ = true;  // the local values changed since world_ was computed
    mutable bool inverseValid_ = false;
    mutable Matrix4 world_{1};
    mutable Quaternion worldRotation_{1, 0, 0, 0};
    Vector3 localPosition_{0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1};
    mutable Matrix4 inverse_{1};
    static inline std::uint64_t changeEpoch_ = 1;
};

}  // namespace engine
