#pragma once
/// The animation controller component: runs an AnimatorController state machine on its object.
///
/// - SetTrigger(name) arms a trigger; at the animator's next update the first transition that
///   waits for it (from the current state or from any state) fires and consumes it. A trigger no
///   transition takes stays armed until taken or ResetTrigger.
/// - Play(state) switches at once, without blend, to the start of a state. CrossFade blends.
/// - While the component is disabled nothing moves: the state, its time and armed triggers are
///   held, and Play/CrossFade are ignored.
/// - Clip events call a public method registered by name on the components of this object when
///   the current state's clip passes the event's moment (see AnimatorController.h).
/// - Bones: the bone objects of a state's procedural clip are found by name under this object
///   on first use (or listed in scene data as "bones"); their rest pose is kept with them, so a
///   clone of a posed body still poses from the same rest.
/// - applyRootMotion: clips with root motion (the knock-downs) move this object's transform;
///   without it the body is posed in place.
///
/// - cullingMode: AlwaysAnimate poses the bones every frame; CullUpdateTransforms keeps the state
///   machine, clip events and root motion running but leaves the bones alone while no renderer
///   draws the world (headless runs), since nothing would see them.
///
/// Animators update after the frame's Update step and routines (World step 6).
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/animation/ProceduralClips.h"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"

namespace engine {

/// A bone bound to the animator: its transform and its rest pose.
struct AnimatorBone {
    std::string name;
    Ref<Transform> transform;
    Vector3 restPosition{0};
    Quaternion restRotation{1, 0, 0, 0};
    /// The rest pose has been taken from the transform (at the first use of the bone).
    bool captured = false;
};

enum class AnimatorCullingMode { AlwaysAnimate = 0, CullUpdateTransforms = 1 };

class Animator : public Component {
  public:
    Animator() = default;

    // --- Scene data ---
    std::shared_ptr<AnimatorController> controller;
    bool applyRootMotion = false;
    /// Multiplies the speed of every state.
    float speed = 1.0f;
    AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;

    // --- Control ---
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;
    /// Switches to a state at once (normalised time `normalizedTime`). False with an error line
    /// when the controller has no such state.
    bool Play(const std::string& state, float normalizedTime = 0.0f);
    /// Blends into a state over `seconds`.
    bool CrossFade(const std::string& state, float seconds);
    bool GetApplyRootMotion() const { return applyRootMotion; }
    void SetApplyRootMotion(bool on) { applyRootMotion = on; }

    // --- State ---
    /// Name of the current state ("" without a controller). During a blend: the state blended to.
    const std::string& GetCurrentStateName() const;
    bool IsInState(const std::string& name) const { return GetCurrentStateName() == name; }
    /// Time in the current state in cycles (1.0 = one clip length; grows past 1 on loops).
    float GetNormalizedTime() const;
    bool IsInTransition() const { return blendFrom_ >= 0; }
    /// Length in seconds of a state's clip; 0 when there is no such state.
    float GetClipLength(const std::string& state) const;
    bool HasState(const std::string& state) const;
    /// Changes whenever the current state changes (camera rigs watch it).
    std::uint32_t StateVersion() const { return stateVersion_; }

    /// Advances by dt seconds of game time (the animation system calls it each frame).
    void Advance(float dt);

    const std::vector<AnimatorBone>& Bones() const { return bones_; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    SWL_REFLECT(Animator);
    void PlayByName(const std::string& state) { Play(state); }
    void EnsureStarted();
    void EnterState(int state, float normalizedTime, float blend);
    bool TryTransitions();
    void FireEvents(int state, float fromCycles, float toCycles);
    void ApplyPose(float dtForRoot);
    AnimatorBone* BindBone(Bone b);
    const ProceduralClip* ClipOf(int state) const;
    float LengthOf(int state) const;
    /// Brings the per-controller lookups below up to date with the controller.
    void Resolve() const;
    void RefreshArmedBits();

    // What a frame's step reads comes first (after the public settings), within the object's first
    // 256 bytes (the system asks the cache for those), rather than spread over the whole object;
    // the names of the armed triggers and the bones (read when triggers change or the body is
    // posed) come last.
    //
    // Every frame walks the transitions and poses from the state's clip; names would be compared
    // each time. The controller's clips and trigger indices are looked up once per controller
    // (and again when its lists change size), and armed triggers are mirrored as bits.
    // The tables are the controller's own, shared with every other animator of it.
    mutable std::shared_ptr<const AnimatorTables> tables_;
    std::uint64_t armedBits_ = 0;
    const AnimatorController* bitsFor_ = nullptr;
    std::size_t bitsTriggers_ = 0;
    int state_ = -1;
    float time_ = 0;  // seconds in the current state
    int blendFrom_ = -1;
    float blendFromTime_ = 0;
    float blendElapsed_ = 0;
    float blendDuration_ = 0;
    Vector3 lastRoot_{0};
    std::uint32_t stateVersion_ = 0;
    bool bonesLooked_ = false;
    std::vector<std::string> armed_;
    std::vector<AnimatorBone> bones_;
    std::array<int, kBoneCount> boneIndex_{};
};

/// Updates every enabled animator each frame.
class AnimationSystem : public EngineSystem {
  public:
    void OnUpdate(float dt) override;
    int Order() const override { return -10; }
    /// The enabled animators, as references: a frame's snapshot of them is a plain copy, which
    /// reads none of a crowd's animators.
    std::vector<Ref<Animator>> animators;

  private:
    std::vector<Ref<Animator>> snapshot_;
};

}  // namespace engine
