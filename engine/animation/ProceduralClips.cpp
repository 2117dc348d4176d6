/*
 * Computes body poses from time alone: each clip turns elapsed seconds into a phase or a 0..1
 * fraction, shapes it with sines or smooth ramps, and writes bone angles in degrees into a
 * ClipPose. Callers get a clip through FindClip and call its sample function; no state is kept
 * between calls, so a clip can be sampled at any time in any order. Clips write only what they
 * move and leave the rest of the pose as it came, so it should be freshly constructed.
 */
#include "engine/animation/ProceduralClips.h"

#include <cmath>

namespace engine {

namespace {

constexpr float kTau = 6.2831853f;

// Replaces the bone's rotation rather than adding to it, so a second call for the same bone in one
// clip would discard the first.
void Set(ClipPose& p, Bone b, float x, float y = 0, float z = 0) {
    // Most limb turns are about X alone: build that quaternion directly (a thousand bodies pose
    // thirteen bones each per frame).
    if (y == 0 && z == 0) {
        // Half the angle, as a quaternion needs: x = -70 gives cos and sin of -35 degrees, about
        // (0.82, -0.57, 0, 0) with w first.
        const float h = x * 0.5f * math::Deg2Rad;
        p.rotation[static_cast<int>(b)] = Quaternion(std::cos(h), std::sin(h), 0, 0);
        return;
    }
    p.rotation[static_cast<int>(b)] = math::Euler(x, y, z);
}
// One full turn per clip length, so sine clips join end to start when looped: t = 0.15 of 0.6 s is
// a quarter turn, where the sine is 1. A length of zero or less counts as one second.
float Phase(float t, float length) {
    return kTau * t / (length > 0 ? length : 1);
}
/// Smooth 0..1 ramp over [a, b] of u.
float Ramp(float u, float a, float b) {
    // The clamp holds 0 before a and 1 after b; a and b must differ, or this divides by zero.
    const float x = math::Clamp01((u - a) / (b - a));
    return x * x * (3 - 2 * x);
}

// Limbs hang along -Y at rest, so a negative turn about X swings a limb forward (+Z).

void Run(float t, float len, ClipPose& p) {
    const float s = std::sin(Phase(t, len));
    Set(p, Bone::MiddleSpine, 12);
    // Hips oppose each other and each arm opposes the leg on its side. At s = 1 the left leg is 35
    // degrees forward, its knee bent 45, and the left arm 40 back.
    Set(p, Bone::LeftHips, -35 * s);
    Set(p, Bone::RightHips, 35 * s);
    Set(p, Bone::LeftKnee, 45 * std::max(0.0f, s));
    Set(p, Bone::RightKnee, 45 * std::max(0.0f, -s));
    Set(p, Bone::LeftArm, 40 * s);
    Set(p, Bone::RightArm, -40 * s);
    Set(p, Bone::LeftElbow, -70);
    Set(p, Bone::RightElbow, -70);
    // Rises twice per cycle, highest as the legs pass each other (s = 0) and back to zero at full
    // stride.
    p.pelvisOffset = {0, 0.04f * std::abs(std::cos(Phase(t, len))), 0};
}

void Fly(float t, float len, ClipPose& p) {
    const float s = std::sin(Phase(t, len));
    Set(p, Bone::MiddleSpine, 20 + 5 * s);
    Set(p, Bone::Head, -15);
    // Opposite signs mirror the arms, so both beat together between 95 and 125 degrees.
    Set(p, Bone::LeftArm, 0, 0, -110 - 15 * s);
    Set(p, Bone::RightArm, 0, 0, 110 + 15 * s);
    Set(p, Bone::LeftElbow, -20);
    Set(p, Bone::RightElbow, -20);
    Set(p, Bone::LeftHips, -55 + 10 * s);
    Set(p, Bone::RightHips, -55 - 10 * s);
    Set(p, Bone::LeftKnee, 80);
    Set(p, Bone::RightKnee, 80);
}

void Idle(float t, float len, ClipPose& p) {
    const float s = std::sin(Phase(t, len));
    Set(p, Bone::MiddleSpine, 2 * s);
    Set(p, Bone::Head, -2 * s);
    Set(p, Bone::LeftArm, 0, 0, -8 - 2 * s);
    Set(p, Bone::RightArm, 0, 0, 8 + 2 * s);
    Set(p, Bone::LeftElbow, -10);
    Set(p, Bone::RightElbow, -10);
    p.pelvisOffset = {0, 0.01f * s, 0};
}

void Attack(float t, float len, ClipPose& p) {
    // Wind up over the first 40 %, strike until 60 %, recover.
    const float u = t / (len > 0 ? len : 1);
    // Rises to 1 at u = 0.6 and is back to 0 at u = 1, so the looping clip ends in the pose it
    // starts from.
    const float strike = Ramp(u, 0.4f, 0.6f) - Ramp(u, 0.6f, 1.0f);
    // Gone by u = 0.5, halfway into the strike, so the right arm sweeps from 60 through -50 to
    // -100 degrees.
    const float wind = Ramp(u, 0.0f, 0.4f) * (1 - Ramp(u, 0.4f, 0.5f));
    Set(p, Bone::MiddleSpine, 10 + 15 * strike, -25 * wind + 30 * strike);
    Set(p, Bone::RightArm, 60 * wind - 100 * strike);
    Set(p, Bone::RightElbow, -90 * wind - 10 * strike);
    Set(p, Bone::LeftArm, -30 * wind + 30 * strike);
    Set(p, Bone::LeftElbow, -60);
    Set(p, Bone::LeftHips, -20);
    Set(p, Bone::RightHips, 15);
    Set(p, Bone::LeftKnee, 20);
}

void Dance(float t, float len, ClipPose& p) {
    const float ph = Phase(t, len);
    const float s = std::sin(ph), s2 = std::sin(2 * ph);
    Set(p, Bone::Pelvis, 0, 15 * s, 5 * s2);
    Set(p, Bone::MiddleSpine, 0, -10 * s, -8 * s2);
    Set(p, Bone::Head, 10 * s2);
    // The sway has the same sign on both arms, so they lean to one side together instead of
    // mirroring as in Fly.
    Set(p, Bone::LeftArm, 0, 0, -150 + 25 * s);
    Set(p, Bone::RightArm, 0, 0, 150 + 25 * s);
    Set(p, Bone::LeftElbow, -30 - 20 * s2);
    Set(p, Bone::RightElbow, -30 + 20 * s2);
    Set(p, Bone::LeftKnee, 25 * std::max(0.0f, s2));
    Set(p, Bone::RightKnee, 25 * std::max(0.0f, -s2));
    p.pelvisOffset = {0, 0.05f * std::abs(s2), 0};
}

void Knock(float t, float len, ClipPose& p) {
    // Thrown back: the body tips over backwards while it slides and hops away from the blow.
    const float u = math::Clamp01(t / (len > 0 ? len : 1));
    const float fall = Ramp(u, 0.0f, 0.6f);
    Set(p, Bone::Pelvis, -80 * fall);
    Set(p, Bone::MiddleSpine, -10 * fall);
    Set(p, Bone::Head, 20 * fall);
    Set(p, Bone::LeftArm, 0, 0, -70 * fall);
    Set(p, Bone::RightArm, 0, 0, 70 * fall);
    Set(p, Bone::LeftHips, -30 * fall);
    Set(p, Bone::RightHips, -20 * fall);
    Set(p, Bone::LeftKnee, 30 * fall);
    p.pelvisOffset = {0, -0.35f * fall, 0};
    const float slide = 1 - (1 - u) * (1 - u);
    // Total displacement since the start, not a per-frame step. The hop peaks at 0.4 when u = 0.25
    // and lands at u = 0.5, with the slide already at -1.125 of its -1.5.
    p.root = {0, 0.4f * std::sin(3.14159265f * std::min(u / 0.5f, 1.0f)), -1.5f * slide};
}

void BossIdle(float t, float len, ClipPose& p) {
    const float s = std::sin(Phase(t, len));
    Set(p, Bone::MiddleSpine, 8 + 3 * s);
    Set(p, Bone::Head, -5 - 3 * s);
    Set(p, Bone::LeftArm, -10, 0, -20 - 4 * s);
    Set(p, Bone::RightArm, -10, 0, 20 + 4 * s);
    Set(p, Bone::LeftElbow, -35);
    Set(p, Bone::RightElbow, -35);
    Set(p, Bone::LeftKnee, 15);
    Set(p, Bone::RightKnee, 15);
    p.pelvisOffset = {0, -0.05f + 0.02f * s, 0};
}

void BossTake(float t, float len, ClipPose& p) {
    // Both fists raised until 45 %, brought down by 55 % (the hit moment), then back to rest.
    const float u = math::Clamp01(t / (len > 0 ? len : 1));
    // Between 0.45 and 0.55 raise and slam add up to 1, so the arms go straight from -170 to -80
    // degrees, passing -125 at u = 0.5.
    const float raise = Ramp(u, 0.0f, 0.45f) * (1 - Ramp(u, 0.45f, 0.55f));
    const float slam = Ramp(u, 0.45f, 0.55f) * (1 - Ramp(u, 0.65f, 1.0f));
    Set(p, Bone::MiddleSpine, -20 * raise + 35 * slam);
    Set(p, Bone::Head, 10 * raise - 15 * slam);
    Set(p, Bone::LeftArm, 170 * -raise - 80 * slam, 0, -10);
    Set(p, Bone::RightArm, 170 * -raise - 80 * slam, 0, 10);
    Set(p, Bone::LeftElbow, -40 * raise);
    Set(p, Bone::RightElbow, -40 * raise);
    Set(p, Bone::LeftKnee, 10 + 30 * slam);
    Set(p, Bone::RightKnee, 10 + 30 * slam);
    p.pelvisOffset = {0, -0.15f * slam, 0};
}

void BossKnock(float t, float len, ClipPose& p) {
    const float u = math::Clamp01(t / (len > 0 ? len : 1));
    // Starts after the slide does and ends before it: at u = 0.4 the body is half fallen and has
    // moved back 0.5.
    const float fall = Ramp(u, 0.1f, 0.7f);
    Set(p, Bone::Pelvis, -85 * fall);
    Set(p, Bone::MiddleSpine, -5 * fall);
    Set(p, Bone::Head, 25 * fall);
    Set(p, Bone::LeftArm, 0, 0, -90 * fall);
    Set(p, Bone::RightArm, 0, 0, 90 * fall);
    Set(p, Bone::LeftHips, -40 * fall);
    Set(p, Bone::RightHips, -40 * fall);
    // Down onto the back: the pelvis (0.32 over the feet standing) comes to rest a little over the
    // ground, so the fallen body lies on the floor instead of sinking through it.
    p.pelvisOffset = {0, -0.22f * fall, 0};
    p.root = {0, 0, -1.0f * Ramp(u, 0.0f, 0.8f)};
}

void BossHit(float t, float len, ClipPose& p) {
    // Taking a blow: a quick flinch back with the arms thrown wide, then upright again.
    const float u = math::Clamp01(t / (len > 0 ? len : 1));
    // Full from u = 0.2 to 0.35. At k = 0 the angles and pelvis offset equal BossIdle's at
    // mid-sway, so the flinch starts and ends in the idle stance.
    const float k = Ramp(u, 0.0f, 0.2f) * (1 - Ramp(u, 0.35f, 1.0f));
    Set(p, Bone::MiddleSpine, 8 - 25 * k);
    Set(p, Bone::Head, -5 - 20 * k);
    Set(p, Bone::LeftArm, -10 - 30 * k, 0, -20 - 40 * k);
    Set(p, Bone::RightArm, -10 - 30 * k, 0, 20 + 40 * k);
    Set(p, Bone::LeftElbow, -35 - 20 * k);
    Set(p, Bone::RightElbow, -35 - 20 * k);
    Set(p, Bone::LeftKnee, 15 + 10 * k);
    Set(p, Bone::RightKnee, 15 + 10 * k);
    p.pelvisOffset = {0, -0.05f - 0.04f * k, 0};
}

// Name, default length in seconds, loop, root motion, sampler. The root motion flag is true for
// just the two clips that write p.root; keep them in step.
const ProceduralClip kClips[] = {
    {"unit.run", 0.6f, true, false, &Run},         {"unit.fly", 1.0f, true, false, &Fly},
    {"unit.idle", 2.0f, true, false, &Idle},       {"unit.attack", 0.5f, true, false, &Attack},
    {"unit.dance", 1.2f, true, false, &Dance},     {"unit.knock", 1.0f, false, true, &Knock},
    {"boss.idle", 2.5f, true, false, &BossIdle},   {"boss.take", 1.2f, false, false, &BossTake},
    {"boss.knock", 2.0f, false, true, &BossKnock}, {"boss.hit", 0.5f, false, false, &BossHit},
};

}  // namespace

const char* BoneName(Bone b) {
    // Must follow the order of the Bone enum, since the enum value is the index.
    static const char* const kNames[kBoneCount] = {
        "Pelvis",   "MiddleSpine", "Head",    "LeftHips", "RightHips", "LeftKnee",  "RightKnee",
        "LeftFoot", "RightFoot",   "LeftArm", "RightArm", "LeftElbow", "RightElbow"};
    const int i = static_cast<int>(b);
    return (i >= 0 && i < kBoneCount) ? kNames[i] : "";
}

// Exact, case-sensitive match. The result points into the static table, so it stays valid for the
// whole run and must not be freed.
const ProceduralClip* FindClip(std::string_view name) {
    for (const ProceduralClip& c : kClips)
        if (c.name == name)
            return &c;
    return nullptr;
}

}  // namespace engine
