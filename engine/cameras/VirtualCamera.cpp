/*
 * Computes camera poses from follow and look-at targets, picks a winner by priority and writes it
 * to the real camera. Components enter the CameraSystem lists when enabled, and OnLateUpdate then
 * drives them in a fixed order. Target groups move first because virtual cameras read their
 * positions and radii; rigs then blend the placements of their cameras, and brains read the
 * results of both. Running a stage earlier would feed it last frame's poses. A beat is added on
 * the real camera alone, so the placements behind it stay undisturbed.
 */
#include "engine/cameras/VirtualCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/cameras/CameraTargetGroup.h"
#include "engine/core/GameObject.h"

// Lists the scene data; placement_ and snap_ are run-time state that OnEnable and the next
// UpdatePlacement set up again.
SWL_TYPE(engine::VirtualCamera, engine::Component) {
    using V = engine::VirtualCamera;
    t.Field("priority", &V::priority);
    t.Field("follow", &V::follow);
    t.Field("lookAt", &V::lookAt);
    t.Field("followOffset", &V::followOffset);
    t.Field("bindToTargetYaw", &V::bindToTargetYaw);
    t.Field("followRotation", &V::followRotation);
    t.Field("lookAtOffset", &V::lookAtOffset);
    t.Field("positionDamping", &V::positionDamping);
    t.Field("rotationDamping", &V::rotationDamping);
    t.Field("fieldOfView", &V::fieldOfView);
    t.Field("frameGroup", &V::frameGroup);
    t.Field("groupFraming", &V::groupFraming);
}

SWL_TYPE(engine::CameraStateInstruction, void) {
    t.Field("state", &engine::CameraStateInstruction::state);
    t.Field("camera", &engine::CameraStateInstruction::camera);
    t.Field("blend", &engine::CameraStateInstruction::blend);
}

SWL_TYPE(engine::CameraStateDrivenRig, engine::Component) {
    using R = engine::CameraStateDrivenRig;
    t.Field("priority", &R::priority);
    t.Field("animator", &R::animator);
    t.Field("instructions", &R::instructions);
    t.Field("defaultBlend", &R::defaultBlend);
}

SWL_TYPE(engine::CameraBrain, engine::Component) {
    t.Field("defaultBlend", &engine::CameraBrain::defaultBlend);
}

namespace engine {

namespace {

CameraSystem& Cameras() {
    return World::Get().GetSystem<CameraSystem>();
}

// The search keeps a component from being listed twice, while the stamp is renewed on every call,
// so enabling a camera again makes it the newest in a priority tie.
template <class T>
void Enlist(std::vector<T*>& list, T* c) {
    if (std::find(list.begin(), list.end(), c) == list.end())
        list.push_back(c);
    auto& s = Cameras();
    s.stamps[c] = s.NextStamp();
}

// The stamp goes together with the list entry; otherwise a later component at the same address
// could find the old one.
template <class T>
void Delist(std::vector<T*> CameraSystem::*member, T* c) {
    if (World* w = World::Current()) {
        auto& s = w->GetSystem<CameraSystem>();
        std::erase(s.*member, c);
        s.stamps.erase(c);
    }
}

// Heading with pitch and roll removed. A target that faces straight up or down has no heading once
// y is cleared, so it gets the identity instead of a rotation built from a near-zero vector.
Quaternion Yaw(const Transform& t) {
    Vector3 f = t.Forward();
    f.y = 0;
    return glm::length(f) < 1e-6f ? math::Identity() : math::LookRotation(f);
}

/// Fraction of the way to cover this frame for a damping time (seconds to close most of a gap).
float DampFactor(float damping, float dt) {
    // Also keeps the division below away from zero.
    if (damping <= 0)
        return 1;
    // The exponential makes the result independent of frame rate for a still goal: two half steps
    // leave the same gap as one whole step. With dt equal to damping, exp(-3) leaves about 5% of
    // the gap.
    return 1 - std::exp(-3.0f * dt / damping);
}

// Eases in and out: 0.25 gives 0.0625 * 2.5 = 0.156, and 0.5 stays 0.5. The clamp catches the last
// frame of a blend, where elapsed time runs past the duration.
float Smooth(float x) {
    x = math::Clamp01(x);
    return x * x * (3 - 2 * x);
}

CameraPlacement Blend(const CameraPlacement& a, const CameraPlacement& b, float w) {
    CameraPlacement p;
    p.position = a.position + (b.position - a.position) * w;
    p.rotation = math::Slerp(a.rotation, b.rotation, w);
    p.fieldOfView = a.fieldOfView + (b.fieldOfView - a.fieldOfView) * w;
    return p;
}

}  // namespace

// ---------------------------------------------------------------- VirtualCamera

void VirtualCamera::OnEnable() {
    Enlist(Cameras().cameras, this);
    // placement_ may date from before the camera was disabled, so the first update must not damp
    // from it.
    snap_ = true;
}

void VirtualCamera::OnDisable() {
    Delist(&CameraSystem::cameras, this);
}

CameraStateDrivenRig* VirtualCamera::OwnerRig() const {
    World* w = World::Current();
    if (!w)
        return nullptr;
    for (CameraStateDrivenRig* r : w->GetSystem<CameraSystem>().rigs)
        if (r->Lists(this))
            return r;
    return nullptr;
}

// Builds the undamped goal in pos and rot, then moves placement_ toward it. Without a follow
// target the goal position starts from the object's own transform, which also holds the last
// result.
void VirtualCamera::UpdatePlacement(float dt) {
    Transform* self = GetTransform();
    Vector3 pos = self->GetPosition();
    Quaternion rot = self->GetRotation();
    if (Transform* f = follow.Get()) {
        const Vector3 offset = bindToTargetYaw ? Yaw(*f) * followOffset : followOffset;
        pos = f->GetPosition() + offset;
        if (bindToTargetYaw)
            rot = Yaw(*f) * math::Euler(followRotation);
    }
    if (Transform* l = lookAt.Get()) {
        const Vector3 aim = l->GetPosition() + lookAtOffset;
        const auto* group = l->GetGameObject()->GetComponent<CameraTargetGroup>();
        // An empty group is treated as a plain look-at target, since it has no radius to frame.
        if (group && frameGroup && !group->IsEmpty()) {
            Vector3 dir = math::Normalized(aim - pos);
            if (dir == Vector3(0))
                dir = self->Forward();
            // The clamps keep the divisor below positive: a half angle of 90 degrees has no finite
            // tangent, and a fill of 0 would divide by zero.
            const float half = std::clamp(fieldOfView, 1.0f, 170.0f) * 0.5f * math::Deg2Rad;
            const float fill = std::clamp(groupFraming, 0.05f, 1.0f);
            // Radius 3, a field of view of 60 and a fill of 0.6 give 3 / (0.6 * 0.577), about 8.66
            // units. FramedRadius can reuse the value UpdateGroup cached earlier this frame.
            const float dist = group->FramedRadius() / (fill * std::tan(half));
            // The distance is replaced but the direction kept, so with a framed group the follow
            // offset decides just the side the camera views from. The minimum keeps a group of
            // zero radius from pulling the camera onto the aim point.
            pos = aim - dir * std::max(dist, 0.1f);
        }
        // Measured again because framing may have moved pos. When the camera sits on the aim point
        // there is no direction to turn to, and rot keeps its earlier value.
        const Vector3 to = aim - pos;
        if (glm::length(to) > 1e-5f)
            rot = math::LookRotation(to);
    }
    if (snap_) {
        placement_.position = pos;
        placement_.rotation = rot;
        snap_ = false;
    } else {
        placement_.position += (pos - placement_.position) * DampFactor(positionDamping, dt);
        placement_.rotation = math::Slerp(placement_.rotation, rot, DampFactor(rotationDamping, dt));
    }
    // The lens is not damped, so a changed fieldOfView takes effect at this update.
    placement_.fieldOfView = fieldOfView;
    self->SetPositionAndRotation(placement_.position, placement_.rotation);
}

// ---------------------------------------------------------------- CameraStateDrivenRig

void CameraStateDrivenRig::OnEnable() {
    Enlist(Cameras().rigs, this);
}

void CameraStateDrivenRig::OnDisable() {
    Delist(&CameraSystem::rigs, this);
}

bool CameraStateDrivenRig::Lists(const VirtualCamera* c) const {
    for (const auto& i : instructions)
        if (i.camera.Get() == c)
            return true;
    return false;
}

// Chooses a camera when the state changes, on the first run or when the live camera is gone; in
// other frames it just refreshes the placement and advances the blend.
void CameraStateDrivenRig::UpdateRig(float dt) {
    Animator* a = animator.Get();
    if (!a)
        a = GetComponent<Animator>();
    const std::string state = a ? a->GetCurrentStateName() : std::string();
    if (!started_ || state != lastState_ || !live_) {
        const CameraStateInstruction* match = nullptr;
        // The first row with this state and an existing camera wins; a row whose camera is gone is
        // passed over, so a later row for the same state can serve.
        for (const auto& i : instructions)
            if (i.state == state && i.camera) {
                match = &i;
                break;
            }
        if (!match && !live_)
            for (const auto& i : instructions)
                if (i.camera) {
                    match = &i;
                    break;
                }
        // Two states that share a camera pass into each other without restarting the blend.
        if (match && match->camera.Get() != live_.Get()) {
            if (started_ && live_) {
                from_ = live_;
                // Kept for the case where the outgoing camera is disabled during the blend and its
                // own placement stops updating.
                fromPlacement_ = placement_;
                blendDuration_ = match->blend >= 0 ? match->blend : defaultBlend;
            } else {
                from_.Reset();
                blendDuration_ = 0;
            }
            blendElapsed_ = 0;
            live_ = match->camera;
            // The system has already updated the enabled cameras this frame, perhaps with damping.
            // Snapping first and updating again puts the new camera at its goal before its
            // placement is read below.
            live_->Snap();
            live_->UpdatePlacement(0);
        }
        lastState_ = state;
        started_ = true;
    }
    VirtualCamera* live = live_.Get();
    if (!live)
        return;
    placement_ = live->Placement();
    if (from_ && blendElapsed_ < blendDuration_) {
        blendElapsed_ += dt;
        // An outgoing camera that is still enabled goes on moving, so the blend starts from its
        // current pose, not a frozen one.
        const CameraPlacement from = from_->IsActiveAndEnabled() ? from_->Placement() : fromPlacement_;
        placement_ = Blend(from, live->Placement(), Smooth(blendElapsed_ / blendDuration_));
    }
}

// ---------------------------------------------------------------- CameraBrain

void CameraBrain::OnEnable() {
    Enlist(Cameras().brains, this);
}

void CameraBrain::OnDisable() {
    Delist(&CameraSystem::brains, this);
}

VirtualCamera* CameraBrain::LiveCamera() const {
    Component* c = active_.Get();
    if (!c)
        return nullptr;
    if (auto* rig = dynamic_cast<CameraStateDrivenRig*>(c))
        return rig->LiveChild();
    // UpdateBrain stores either a rig or a virtual camera in active_, so what is not a rig can be
    // cast directly.
    return static_cast<VirtualCamera*>(c);
}

// The winner is sought afresh each call, so a changed priority or a disabled candidate counts at
// the next update.
void CameraBrain::UpdateBrain(float dt) {
    auto& sys = Cameras();
    Component* best = nullptr;
    int bestPriority = 0;
    std::uint64_t bestStamp = 0;
    auto consider = [&](Component* c, int priority) {
        if (!c->IsActiveAndEnabled())
            return;
        const std::uint64_t stamp = sys.stamps[c];
        // With equal priorities the higher stamp wins: of two candidates at 10 with stamps 3 and
        // 7, the second is chosen.
        if (!best || priority > bestPriority || (priority == bestPriority && stamp > bestStamp)) {
            best = c;
            bestPriority = priority;
            bestStamp = stamp;
        }
    };
    for (VirtualCamera* v : sys.cameras) {
        bool inRig = false;
        // An enabled rig claims all the cameras it lists, not just its live one; they compete on
        // their own again once the rig is disabled.
        for (CameraStateDrivenRig* r : sys.rigs)
            inRig = inRig || (r->IsActiveAndEnabled() && r->Lists(v));
        if (!inRig)
            consider(v, v->priority);
    }
    for (CameraStateDrivenRig* r : sys.rigs)
        consider(r, r->priority);
    // With no candidate the real camera stays where it is, and a running blend or beat pauses.
    if (!best)
        return;

    Transform* self = GetTransform();
    Camera* cam = GetComponent<Camera>();
    if (best != active_.Get()) {
        if (active_) {
            // Starts from what the real camera shows now, so a change in the middle of a blend
            // continues from that point without a jump. The first candidate has nothing to blend
            // from and cuts.
            from_.position = self->GetPosition();
            from_.rotation = self->GetRotation();
            from_.fieldOfView = cam ? cam->fieldOfView : 60.0f;
            blendDuration_ = defaultBlend;
        } else {
            blendDuration_ = 0;
        }
        blendElapsed_ = 0;
        active_.Reset(best);
        // A rig needs no such step, as UpdateRig has already prepared its placement this frame.
        if (auto* v = dynamic_cast<VirtualCamera*>(best)) {
            v->Snap();
            v->UpdatePlacement(0);
        }
    }
    CameraPlacement target;
    if (auto* rig = dynamic_cast<CameraStateDrivenRig*>(best))
        target = rig->Placement();
    else
        target = static_cast<VirtualCamera*>(best)->Placement();
    if (blendElapsed_ < blendDuration_) {
        blendElapsed_ += dt;
        target = Blend(from_, target, Smooth(blendElapsed_ / blendDuration_));
    }
    // The shake fades with the square of the time left, so halfway through it has a quarter of its
    // strength. The zoom peaks after a quarter of the duration, where the square root is 0.5 and
    // the sine reaches 1.
    if (beatElapsed_ < beatDuration_) {
        beatElapsed_ += dt;
        const float left = std::max(0.0f, 1.0f - beatElapsed_ / beatDuration_);
        const float k = left * left;
        // Two sines of unrelated rates: a jolt that does not read as a regular wobble.
        const float t = beatElapsed_;
        // Shaking along the view's own right and up axes keeps the jolt in the picture plane,
        // whatever way the camera faces.
        const Vector3 right = target.rotation * Vector3(1, 0, 0);
        const Vector3 up = target.rotation * Vector3(0, 1, 0);
        target.position +=
            (right * std::sin(t * 47.0f) + up * (0.6f * std::sin(t * 31.0f + 1.3f))) * (beatShake_ * k);
        // The zoom rises fast and eases back out.
        target.fieldOfView -= beatZoom_ * std::sin(3.14159265f * std::sqrt(1.0f - left));
    }
    self->SetPositionAndRotation(target.position, target.rotation);
    if (cam)
        cam->fieldOfView = target.fieldOfView;
}

// A new beat replaces a running one instead of adding to it. A duration of zero or less plays
// nothing, because UpdateBrain then skips the beat and its division.
void CameraBrain::Beat(float shake, float zoom, float duration) {
    beatShake_ = shake;
    beatZoom_ = zoom;
    beatDuration_ = std::max(0.0f, duration);
    beatElapsed_ = 0;
}

// ---------------------------------------------------------------- CameraSystem

void CameraSystem::OnLateUpdate(float dt) {
    // Each loop runs over a copy of its list, since a component enabled or disabled during an
    // update changes the original and would invalidate the iteration.
    for (CameraTargetGroup* g : std::vector<CameraTargetGroup*>(groups))
        g->UpdateGroup();
    for (VirtualCamera* v : std::vector<VirtualCamera*>(cameras))
        if (v->IsActiveAndEnabled())
            v->UpdatePlacement(dt);
    for (CameraStateDrivenRig* r : std::vector<CameraStateDrivenRig*>(rigs))
        if (r->IsActiveAndEnabled())
            r->UpdateRig(dt);
    for (CameraBrain* b : std::vector<CameraBrain*>(brains))
        if (b->IsActiveAndEnabled())
            b->UpdateBrain(dt);
}

}  // namespace engine
