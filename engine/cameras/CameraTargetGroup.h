#pragma once
/// A group of transforms framed as one target: members with a weight and a radius give a
/// weighted centre and bounds. Each frame, before the virtual cameras move, the group puts its
/// own object at the weighted centre, so a virtual camera that follows or looks at the group's
/// transform frames the whole group.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

struct CameraTargetMember {
    Ref<Transform> target;
    float weight = 1;
    float radius = 1;
};

class CameraTargetGroup : public Component {
  public:
    CameraTargetGroup() = default;

    /// Scene data; members whose target is gone are dropped at the next update.
    std::vector<CameraTargetMember> members;

    /// Adds a member; a transform that is already a member keeps its entry (weight and radius
    /// are not changed).
    void AddMember(Transform* t, float weight, float radius);
    /// Removes a member; a transform that is not one changes nothing.
    void RemoveMember(Transform* t);
    /// Index of a member, -1 when it is not one.
    int FindMember(const Transform* t) const;
    /// True when no member with a live target and a positive weight is left.
    bool IsEmpty() const;

    /// Weighted average of the positions of the live members with positive weight; the group's
    /// own position when there are none.
    Vector3 Center() const;
    /// The box around every such member's sphere (position ± radius); a zero-size box at the
    /// group's position when there are none.
    Bounds GetBounds() const;
    /// Radius of the sphere about Center() that holds every member's sphere.
    float BoundingRadius() const;

    /// Drops dead members and moves the group's object to Center() (the camera system calls it).
    void UpdateGroup();
    /// BoundingRadius() as UpdateGroup found it this frame (the virtual cameras move right after it,
    /// before anything else can), else computed now. Reading a big crowd's positions once a frame
    /// instead of once per question is most of what framing it costs.
    float FramedRadius() const;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    std::int64_t framedAt_ = -1;  // frame of the cached radius, -1 when it is stale
    float framedRadius_ = 0;
    std::vector<Vector4> scratch_;  // positions and radii of this frame's members

    SWL_REFLECT(CameraTargetGroup);
};

}  // namespace engine
