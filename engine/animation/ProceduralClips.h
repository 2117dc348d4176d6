#pragma once
/// The body clips: poses computed from time rather than read from keyframes, for the humanoid
/// bone set that units and the boss share (the bones their ragdolls name). A clip gives each bone
/// a rotation relative to its rest pose, an offset of the pelvis, and for clips with root motion
/// the displacement of the whole body since the clip began.
///
/// Clips: "unit.run", "unit.fly", "unit.idle", "unit.attack", "unit.dance", "unit.knock",
/// "boss.idle", "boss.take", "boss.hit", "boss.knock".
#include <array>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

enum class Bone {
    Pelvis,
    MiddleSpine,
    Head,
    LeftHips,
    RightHips,
    LeftKnee,
    RightKnee,
    LeftFoot,
    RightFoot,
    LeftArm,
    RightArm,
    LeftElbow,
    RightElbow,
    Count
};
inline constexpr int kBoneCount = static_cast<int>(Bone::Count);

/// The object name a bone is found by under the animated object ("Pelvis", "MiddleSpine",
/// "Head", "LeftHips", ..., "RightElbow").
const char* BoneName(Bone b);

struct ClipPose {
    /// Rotation of each bone relative to its rest rotation.
    std::array<Quaternion, kBoneCount> rotation;
    /// Added to the pelvis's rest local position.
    Vector3 pelvisOffset{0};
    /// Displacement of the whole body since the start of the clip, in the body's local frame
    /// (+Z forward). Zero for clips without root motion.
    Vector3 root{0};
    ClipPose() { rotation.fill(Quaternion(1, 0, 0, 0)); }
};

struct ProceduralClip {
    std::string_view name;
    float length;
    bool loop;
    bool rootMotion;
    /// Pose at `seconds` since the start of the clip (0..length).
    void (*sample)(float seconds, float length, ClipPose& out);
};

/// The clip of this name, nullptr when there is none.
const ProceduralClip* FindClip(std::string_view name);

}  // namespace engine
