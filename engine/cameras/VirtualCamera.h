#pragma once
/// Virtual cameras: placements that the real Camera can take. A CameraBrain on the real camera's
/// object makes the live virtual camera's placement the camera's own, blending when the live one
/// changes.
///
/// The live one is the enabled candidate of highest priority (the one enabled last among equals).
/// Candidates are virtual cameras and CameraStateDrivenRigs; a virtual camera that a rig lists
/// is live only through its rig.
///
/// Placement each frame (after LateUpdate, World step 7):
/// - with a follow target: position = target position + offset, the offset in world axes or, with
///   `bindToTargetYaw`, turned by the target's heading (yaw only);
/// - with a look-at target: the camera turns toward the target's position + lookAtOffset;
///   without one it keeps its own rotation (or, with a follow target and `bindToTargetYaw`, the
///   target's heading plus `followRotation`);
/// - a look-at target that carries a CameraTargetGroup with `frameGroup` set moves the camera
///   back along its view until the group's bounding sphere fills `groupFraming` of the view;
/// - damping (seconds, 0 for none) smooths position and rotation; a camera that becomes live
///   snaps to its placement first.
/// The virtual camera's own transform holds the result, so game code can read it.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/cameras/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace engine {

class CameraStateDrivenRig;

/// The pose and lens a camera takes.
struct CameraPlacement {
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};
    float fieldOfView = 60;
};

class VirtualCamera : public Component {
  public:
    VirtualCamera() = default;

    // --- Scene data ---
    int priority = 10;
    Ref<Transform> follow;
    Ref<Transform> lookAt;
    Vector3 followOffset{0, 5, -10};
    bool bindToTargetYaw = false;
    /// Extra turn (Euler degrees) on the target's heading when there is no look-at target.
    Vector3 followRotation{20, 0, 0};
    Vector3 lookAtOffset{0};
    float positionDamping = 0;
    float rotationDamping = 0;
    float fieldOfView = 60;
    bool frameGroup = true;
    /// Share of the view height the framed group fills (0..1).
    float groupFraming = 0.6f;

    Transform* GetFollow() const { return follow.Get(); }
    Transform* GetLookAt() const { return lookAt.Get(); }
    void SetFollow(Transform* t) { follow.Reset(t); }
    void SetLookAt(Transform* t) { lookAt.Reset(t); }

    /// The placement computed at the last update.
    const CameraPlacement& Placement() const { return placement_; }
    /// Computes this frame's placement and writes it to the object's transform.
    void UpdatePlacement(float dt);
    /// The next update places the camera without damping.
    void Snap() { snap_ = true; }
    /// The rig that lists this camera, nullptr when it stands alone.
    CameraStateDrivenRig* OwnerRig() const;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    SWL_REFLECT(VirtualCamera);
    CameraPlacement placement_;
    bool snap_ = true;
};

/// One row of a rig's table: an animation state and the virtual camera it makes live.
struct CameraStateInstruction {
    std::string state;
    Ref<VirtualCamera> camera;
    /// Blend in seconds into this camera; < 0 uses the rig's defaultBlend.
    float blend = -1;
};

/// Picks its live virtual camera from the current state of an animation controller through a
/// table (scene data) and blends between its cameras when the state changes. A state missing
/// from the table keeps the last live camera; before any match the first row's camera is live.
class CameraStateDrivenRig : public Component {
  public:
    CameraStateDrivenRig() = default;

    // --- Scene data ---
    int priority = 10;
    /// The controller whose state chooses the camera; when empty, the Animator on this object.
    Ref<Animator> animator;
    std::vector<CameraStateInstruction> instructions;
    float defaultBlend = 0.5f;

    /// The virtual camera that is live in this rig.
    VirtualCamera* LiveChild() const { return live_.Get(); }
    /// True while blending from the previous child to the live one.
    bool IsBlending() const { return blendElapsed_ < blendDuration_ && from_; }
    /// The rig's placement: the live child's, blended from the previous child's.
    const CameraPlacement& Placement() const { return placement_; }
    /// Follows the animator's state and updates the children (the camera system calls it).
    void UpdateRig(float dt);
    bool Lists(const VirtualCamera* c) const;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    SWL_REFLECT(CameraStateDrivenRig);
    Ref<VirtualCamera> live_;
    Ref<VirtualCamera> from_;
    CameraPlacement fromPlacement_;
    CameraPlacement placement_;
    float blendElapsed_ = 0;
    float blendDuration_ = 0;
    std::string lastState_;
    bool started_ = false;
};

/// On the real camera's object: gives the Camera the placement of the live candidate, blending
/// over `defaultBlend` seconds when the live candidate changes.
class CameraBrain : public Component {
  public:
    CameraBrain() = default;
    float defaultBlend = 1.0f;
    /// The live candidate: a VirtualCamera or a CameraStateDrivenRig; nullptr when none.
    Component* ActiveCandidate() const { return active_.Get(); }
    /// The virtual camera whose placement the camera takes (a rig's live child).
    VirtualCamera* LiveCamera() const;
    bool IsBlending() const { return blendElapsed_ < blendDuration_; }
    void UpdateBrain(float dt);
    /// A beat on top of the live view: the camera shakes by up to `shake` world units and closes
    /// in by up to `zoom` degrees of field of view, both dying away over `duration` seconds. The
    /// same beat always moves the camera the same way (no random draw), so runs stay repeatable.
    void Beat(float shake, float zoom, float duration);
    bool IsBeating() const { return beatElapsed_ < beatDuration_; }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    SWL_REFLECT(CameraBrain);
    Ref<Component> active_;
    CameraPlacement from_;
    float blendElapsed_ = 0;
    float blendDuration_ = 0;
    float beatShake_ = 0, beatZoom_ = 0;
    float beatElapsed_ = 0, beatDuration_ = 0;
};

/// Moves target groups, virtual cameras, rigs and brains after LateUpdate, in that order.
class CameraSystem : public EngineSystem {
  public:
    void OnLateUpdate(float dt) override;
    int Order() const override { return 100; }
    std::vector<class CameraTargetGroup*> groups;
    std::vector<VirtualCamera*> cameras;  ///< enable order
    std::vector<CameraStateDrivenRig*> rigs;
    std::vector<CameraBrain*> brains;
    /// Enable sequence numbers: the candidate enabled last wins a priority tie.
    std::uint64_t NextStamp() { return ++stamp_; }
    std::unordered_map<const Component*, std::uint64_t> stamps;

  private:
    std::uint64_t stamp_ = 0;
};

}  // namespace engine
