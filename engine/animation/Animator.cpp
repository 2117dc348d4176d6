/*
 * Runs a state machine of animation clips and writes the resulting pose to bone transforms. Each
 * frame the system snapshots the enabled animators and advances those still running: a step takes
 * at most one transition, moves the clock, fires the clip events passed, then poses the bones and
 * applies root motion. State changes go through EnterState, which resets the clock, blend and root
 * reference together and bumps a version that the event loop watches. Event receivers can switch
 * state or disable the object in the middle of a step, so the code checks again after calling
 * them.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefetch.h"

// The rest pose is registered along with its captured flag, because a bone that arrives with
// captured set keeps this rest pose instead of taking a new one from its transform.
SWL_TYPE(engine::AnimatorBone, void) {
    t.Field("name", &engine::AnimatorBone::name);
    t.Field("transform", &engine::AnimatorBone::transform);
    t.Field("restPosition", &engine::AnimatorBone::restPosition);
    t.Field("restRotation", &engine::AnimatorBone::restRotation);
    t.Field("captured", &engine::AnimatorBone::captured);
}

namespace {
// Exists only for its initialiser, which fills the name table during static initialisation; the
// bool itself carries nothing.
const bool kCullingModeNames = [] {
    engine::EnumNames<engine::AnimatorCullingMode>::Table() = {{"AlwaysAnimate", 0},
                                                               {"CullUpdateTransforms", 1}};
    return true;
}();
}  // namespace

SWL_TYPE(engine::Animator, engine::Component) {
    t.Field("controller", &engine::Animator::controller);
    t.Field("applyRootMotion", &engine::Animator::applyRootMotion);
    t.Field("speed", &engine::Animator::speed);
    t.Field("cullingMode", &engine::Animator::cullingMode);
    t.Field("bones", &engine::Animator::bones_);
    t.Method("SetTrigger", &engine::Animator::SetTrigger);
    t.Method("ResetTrigger", &engine::Animator::ResetTrigger);
    // Bound to the wrapper that takes only a name, so a call by name starts the state at time 0
    // and drops the success result.
    t.Method("Play", &engine::Animator::PlayByName);
    t.Method("SetApplyRootMotion", &engine::Animator::SetApplyRootMotion);
}

namespace engine {

namespace {

// Depth-first search below root, which is not itself tested. A child's whole subtree is searched
// before its next sibling, so with duplicate names the first in that order wins; null when there
// is none.
Transform* FindDescendant(Transform* root, const std::string& name) {
    for (int i = 0; i < root->ChildCount(); ++i) {
        Transform* c = root->GetChild(i);
        if (c->GetGameObject()->GetName() == name)
            return c;
        if (Transform* d = FindDescendant(c, name))
            return d;
    }
    return nullptr;
}

float Smooth(float x) {
    x = math::Clamp01(x);
    return x * x * (3 - 2 * x);
}

}  // namespace

void Animator::Awake() {
    boneIndex_.fill(-1);
}

void Animator::OnEnable() {
    auto& list = World::Get().GetSystem<AnimationSystem>().animators;
    // Listing twice would advance the animator twice per frame.
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(Ref<Animator>(this));
}

void Animator::OnDisable() {
    // Without a current world there is no list to leave. Removal overwrites the entry with the
    // last one, so the order of the list is not kept.
    if (World* w = World::Current()) {
        auto& list = w->GetSystem<AnimationSystem>().animators;
        if (auto it = std::find(list.begin(), list.end(), this); it != list.end()) {
            *it = list.back();
            list.pop_back();
        }
    }
}

// Enters the default state on first need and does nothing once a state is set. The index is
// clamped: a default of 7 with 3 states starts state 2.
void Animator::EnsureStarted() {
    if (state_ >= 0 || !controller || controller->states.empty())
        return;
    EnterState(std::clamp(controller->defaultState, 0, static_cast<int>(controller->states.size()) - 1), 0,
               0);
}

void Animator::SetTrigger(const std::string& name) {
    // Names can only be checked against a controller; without one any name is armed and waits.
    if (controller && !controller->HasTrigger(name)) {
        Log::Warningf("Animator on '{}': no trigger named '{}'", GetGameObject()->GetName(), name);
        return;
    }
    // A name is held at most once, so setting a trigger twice before it is taken still fires one
    // transition.
    if (!IsTriggerSet(name)) {
        armed_.push_back(name);
        RefreshArmedBits();
    }
}

void Animator::ResetTrigger(const std::string& name) {
    if (std::erase(armed_, name))
        RefreshArmedBits();
}

// Refetches the shared tables when none are held or they no longer fit the controller. Callers
// that read tables_ must call this first and need a non-null controller.
void Animator::Resolve() const {
    const AnimatorController* c = controller.get();
    if (!c) {
        tables_.reset();
        return;
    }
    if (!tables_ || !tables_->FitsNow(*c))
        tables_ = c->Tables();
}

// Mirrors armed_ as bits indexed by the controller's trigger list: with triggers A, B, C and only
// C armed the result is 4. Triggers past the 64th get no bit. The controller and list size are
// recorded so that TryTransitions can tell when the bits are stale.
void Animator::RefreshArmedBits() {
    armedBits_ = 0;
    bitsFor_ = controller.get();
    bitsTriggers_ = controller ? controller->triggers.size() : 0;
    if (!controller)
        return;
    const auto& names = controller->triggers;
    for (std::size_t i = 0; i < names.size() && i < 64; ++i)
        if (IsTriggerSet(names[i]))
            armedBits_ |= std::uint64_t{1} << i;
}

bool Animator::IsTriggerSet(const std::string& name) const {
    return std::find(armed_.begin(), armed_.end(), name) != armed_.end();
}

bool Animator::Play(const std::string& state, float normalizedTime) {
    if (!IsActiveAndEnabled())
        return false;  // a disabled controller holds its state
    const int s = controller ? controller->FindState(state) : -1;
    if (s < 0) {
        Log::Errorf("Animator on '{}': no state named '{}'", GetGameObject()->GetName(), state);
        return false;
    }
    // A blend of 0 also ends any blend in progress.
    EnterState(s, normalizedTime, 0);
    return true;
}

bool Animator::CrossFade(const std::string& state, float seconds) {
    if (!IsActiveAndEnabled())
        return false;
    const int s = controller ? controller->FindState(state) : -1;
    if (s < 0) {
        Log::Errorf("Animator on '{}': no state named '{}'", GetGameObject()->GetName(), state);
        return false;
    }
    // An animator that has not yet stepped needs a state to blend from; otherwise EnterState would
    // cut straight to the target.
    EnsureStarted();
    EnterState(s, 0, seconds);
    return true;
}

const std::string& Animator::GetCurrentStateName() const {
    static const std::string kNone;
    if (!controller || controller->states.empty())
        return kNone;
    // Before the first step this reports the state the animator would start in, using the same
    // clamp as EnsureStarted.
    const int s =
        state_ >= 0 ? state_ : std::clamp(controller->defaultState, 0, int(controller->states.size()) - 1);
    return controller->states[s].name;
}

float Animator::GetNormalizedTime() const {
    return state_ >= 0 ? time_ / LengthOf(state_) : 0.0f;
}

float Animator::GetClipLength(const std::string& state) const {
    const int s = controller ? controller->FindState(state) : -1;
    return s >= 0 ? LengthOf(s) : 0.0f;
}

bool Animator::HasState(const std::string& state) const {
    return controller && controller->FindState(state) >= 0;
}

float Animator::LengthOf(int state) const {
    return controller->states[state].length;
}

const ProceduralClip* Animator::ClipOf(int state) const {
    if (state < 0 || !controller)
        return nullptr;
    Resolve();
    const auto& clips = tables_->clips;
    return static_cast<std::size_t>(state) < clips.size() ? clips[std::size_t(state)] : nullptr;
}

// Makes state current; the index must be valid for the controller. The outgoing state and time are
// saved before being overwritten. Entering during a blend makes the current state the new source
// and drops the older one.
void Animator::EnterState(int state, float normalizedTime, float blend) {
    if (blend > 0 && state_ >= 0) {
        blendFrom_ = state_;
        blendFromTime_ = time_;
        blendElapsed_ = 0;
        blendDuration_ = blend;
    } else {
        blendFrom_ = -1;
    }
    state_ = state;
    // Converts cycles to seconds: 0.5 into a 2 second clip starts at 1 second. Negative values
    // start at 0.
    time_ = std::max(0.0f, normalizedTime) * LengthOf(state);
    lastRoot_ = Vector3(0);
    // The root is sampled at the entry time so that the first pose measures movement from there,
    // not from the origin, which would make the object jump.
    if (const ProceduralClip* c = ClipOf(state); c && c->rootMotion) {
        ClipPose p;
        const float len = LengthOf(state);
        c->sample(controller->states[state].loop ? std::fmod(time_, len) : std::min(time_, len), len, p);
        lastRoot_ = p.root;
    }
    // Also counts re-entry into the same state, which comparing state indices would miss.
    ++stateVersion_;
}

// Fires at most one transition and returns whether it did. Needs a controller and a current state,
// which Advance ensures beforehand.
bool Animator::TryTransitions() {
    const auto& ts = controller->transitions;
    Resolve();
    // Held: a trigger's reset must not be able to drop the tables being walked.
    const std::shared_ptr<const AnimatorTables> held = tables_;
    const AnimatorTables& tables = *held;
    if (bitsFor_ != controller.get() || bitsTriggers_ != controller->triggers.size())
        RefreshArmedBits();
    // Whether a transition fires now (consuming its trigger).
    auto fires = [&](std::size_t i) {
        const AnimatorTransition& t = ts[i];
        // An any-state transition into the state already playing is skipped before its trigger is
        // looked at, so the trigger stays armed.
        if (t.from == -1 && t.to == state_ && !t.canTransitionToSelf)
            return false;
        if (!t.trigger.empty()) {
            const int bit = tables.transitionTrigger[i];
            // A trigger without a bit is looked up by name instead.
            if (bit >= 0 ? !(armedBits_ >> bit & 1) : !IsTriggerSet(t.trigger))
                return false;
            ResetTrigger(t.trigger);
            return true;
        }
        // Exit time is consulted only for transitions without a trigger.
        return t.exitTime && GetNormalizedTime() >= *t.exitTime;
    };
    // Transitions from any state first, then those of the current state, each in file order.
    const auto st = static_cast<std::size_t>(state_);
    if (!tables.byName && st < tables.anyFire.size()) {
        // Most frames no armed trigger can fire: skip the walk over the transitions from any
        // state, and walk only the current state's own.
        if (armedBits_ & tables.anyFire[st])
            for (std::size_t i = 0; i < ts.size(); ++i)
                if (ts[i].from == -1 && fires(i)) {
                    EnterState(ts[i].to, 0, ts[i].duration);
                    return true;
                }
        // fromStart marks each state's slice of fromOrder: with offsets 0, 2, 3, state 0 owns
        // entries 0 and 1, and state 1 owns entry 2.
        for (int k = tables.fromStart[st]; k < tables.fromStart[st + 1]; ++k) {
            const auto i = static_cast<std::size_t>(tables.fromOrder[std::size_t(k)]);
            if (fires(i)) {
                EnterState(ts[i].to, 0, ts[i].duration);
                return true;
            }
        }
        return false;
    }
    // The same priority without the index: pass 0 takes any-state transitions, pass 1 the current
    // state's. The source test must come before fires, which consumes the trigger.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < ts.size(); ++i)
            if ((pass == 0 ? ts[i].from == -1 : ts[i].from == state_) && fires(i)) {
                EnterState(ts[i].to, 0, ts[i].duration);
                return true;
            }
    return false;
}

// Fires the events between two times given in cycles. Stops as soon as a receiver changes the
// state or stops the animator, since the remaining events belong to a clip no longer playing.
void Animator::FireEvents(int state, float from, float to) {
    const AnimatorState& st = controller->states[state];
    if (st.events.empty() || to <= from)
        return;
    const std::uint32_t version = stateVersion_;
    auto fire = [&](const AnimationEvent& e) {
        bool any = false;
        GameObject* go = GetGameObject();
        // Copy: a receiver may add components.
        std::vector<Ref<Component>> receivers;
        for (const auto& c : go->Components())
            if (c->GetType().FindMethod(e.method))
                receivers.emplace_back(c.get());
        for (auto& r : receivers) {
            // An earlier receiver may have destroyed this one.
            if (!r)
                continue;
            any = true;
            // One receiver's exception is logged and does not keep the others from being called.
            try {
                r->Invoke(e.method, e.arg);
            } catch (const std::exception& ex) {
                Log::Exception(ex, "animation event " + e.method);
            }
        }
        if (!any)
            Log::Errorf("Animation event '{}' of state '{}' on '{}' has no receiver", e.method, st.name,
                        go->GetName());
    };
    if (!st.loop) {
        // A clip that does not loop passes each moment once; its end (1.0) counts as reached.
        const float a = from, b = std::min(to, 1.0f);
        for (const AnimationEvent& e : st.events) {
            // The range includes its start and excludes its end, so an event on a frame boundary
            // fires once. The extra case admits an event at exactly 1.0 on the step that reaches
            // the end: from 0.95 to 1.05 fires it, and the next step, starting at 1.05, does not.
            if (e.time >= a && (e.time < b || (b >= 1.0f && e.time <= 1.0f && a < 1.0f)))
                fire(e);
            if (stateVersion_ != version || !IsRunning())
                return;
        }
        return;
    }
    // Looping: walk the cycles the step crossed (a long frame may cross several).
    const float firstCycle = std::floor(from);
    const float lastCycle = std::floor(to);
    for (float cycle = firstCycle; cycle <= lastCycle; cycle += 1) {
        // The part of the step within this cycle. From 0.9 to 1.2, cycle 0 covers 0.9 to 1 and
        // cycle 1 covers 0 to 0.2.
        const float a = std::max(from - cycle, 0.0f), b = std::min(to - cycle, 1.0f);
        for (const AnimationEvent& e : st.events) {
            if (e.time >= a && e.time < b)
                fire(e);
            if (stateVersion_ != version || !IsRunning())
                return;
        }
        if (cycle - firstCycle > 1000)
            break;  // a degenerate speed; never spin here
    }
}

void Animator::Advance(float dt) {
    if (!controller || controller->states.empty())
        return;
    EnsureStarted();
    // Runs before the clock moves, so exit times are compared with the time reached by the
    // previous step.
    TryTransitions();
    const AnimatorState& st = controller->states[state_];
    // Never negative: a negative speed holds the clip where it is.
    const float step = std::max(0.0f, dt * speed * st.speed);
    const float len = LengthOf(state_);
    const float from = time_ / len;
    const float prevTime = time_;
    time_ += step;
    const int stateBefore = state_;
    if (blendFrom_ >= 0) {
        blendFromTime_ += dt * speed * controller->states[blendFrom_].speed;
        // The fade runs on plain dt, so its duration is not scaled by the animator's or the
        // state's speed.
        blendElapsed_ += dt;
        if (blendElapsed_ >= blendDuration_)
            blendFrom_ = -1;
    }
    FireEvents(state_, from, time_ / len);
    if (!IsRunning())
        return;
    // An event that switched state has already reset the clock; pose from there.
    ApplyPose(state_ == stateBefore ? time_ - prevTime : 0.0f);
}

// Returns the bone with its rest pose captured, or null when it was not found or its transform is
// gone. All names are looked up on the first call, so bones_ does not grow here afterwards and a
// bone missing then is not searched for again.
AnimatorBone* Animator::BindBone(Bone b) {
    if (!bonesLooked_) {
        bonesLooked_ = true;
        boneIndex_.fill(-1);
        for (int i = 0; i < kBoneCount; ++i) {
            const std::string name = BoneName(static_cast<Bone>(i));
            int found = -1;
            // Bones already listed take precedence over the hierarchy search; with duplicate names
            // the last entry wins.
            for (std::size_t k = 0; k < bones_.size(); ++k)
                if (bones_[k].name == name)
                    found = static_cast<int>(k);
            if (found < 0) {
                if (Transform* t = FindDescendant(GetTransform(), name)) {
                    AnimatorBone nb;
                    nb.name = name;
                    nb.transform.Reset(t);
                    bones_.push_back(nb);
                    found = static_cast<int>(bones_.size()) - 1;
                }
            }
            boneIndex_[i] = found;
        }
    }
    const int i = boneIndex_[static_cast<int>(b)];
    if (i < 0)
        return nullptr;
    AnimatorBone& bone = bones_[i];
    Transform* t = bone.transform.Get();
    if (!t)
        return nullptr;
    // Must happen before the pose is first written, or the posed transform would be taken as rest.
    if (!bone.captured) {
        bone.restPosition = t->GetLocalPosition();
        bone.restRotation = t->GetLocalRotation();
        bone.captured = true;
    }
    return &bone;
}

// Poses the bones from the current clip, mixed with the outgoing one during a blend, then moves
// the object by the clip's root motion. A dtForRoot of 0 poses without moving the object.
void Animator::ApplyPose(float dtForRoot) {
    const ProceduralClip* cur = ClipOf(state_);
    const bool poseBones = cullingMode == AnimatorCullingMode::AlwaysAnimate || World::Get().IsBeingDrawn();
    // Unposed bodies only need the clip for root motion, and then only the current one.
    const ProceduralClip* prev = poseBones && blendFrom_ >= 0 ? ClipOf(blendFrom_) : nullptr;
    if (!poseBones && !(cur && cur->rootMotion))
        return;
    if (!cur && !prev)
        return;
    auto sample = [&](int state, float time, const ProceduralClip* clip, ClipPose& out) {
        const float len = LengthOf(state);
        const float t = controller->states[state].loop ? std::fmod(time, len) : std::min(time, len);
        clip->sample(t, len, out);
    };
    ClipPose a, b;
    if (cur)
        sample(state_, time_, cur, a);
    float w = 1;
    if (prev) {
        sample(blendFrom_, blendFromTime_, prev, b);
        // Weight of the current clip, from 0 at the start of the fade to 1 at its end. The floor
        // on the duration avoids dividing by zero.
        w = Smooth(blendElapsed_ / std::max(blendDuration_, 1e-6f));
    }
    for (int i = 0; poseBones && i < kBoneCount; ++i) {
        AnimatorBone* bone = BindBone(static_cast<Bone>(i));
        if (!bone)
            continue;
        const Quaternion r = prev ? math::Slerp(b.rotation[i], a.rotation[i], w) : a.rotation[i];
        Transform* t = bone->transform.Get();
        // Clip rotations are relative to rest, so they are composed with the stored rest rotation;
        // using the transform's present rotation would accumulate from frame to frame.
        t->SetLocalRotation(bone->restRotation * r);
        if (static_cast<Bone>(i) == Bone::Pelvis) {
            const Vector3 off =
                prev ? b.pelvisOffset + (a.pelvisOffset - b.pelvisOffset) * w : a.pelvisOffset;
            t->SetLocalPosition(bone->restPosition + off);
        }
    }
    if (cur && cur->rootMotion) {
        Vector3 delta = a.root - lastRoot_;
        const float len = LengthOf(state_);
        // When a loop wraps, the root jumps back to its start, so one clip's travel is added. With
        // a root running from 0 to 2, a step from 1.9 to 0.1 gives -1.8 + 2 = 0.2.
        if (controller->states[state_].loop && dtForRoot > 0 &&
            std::floor(time_ / len) != std::floor((time_ - dtForRoot) / len)) {
            ClipPose end, start;
            cur->sample(len, len, end);
            cur->sample(0, len, start);
            delta += end.root - start.root;
        }
        // Kept current even when motion is not applied, so switching applyRootMotion on later does
        // not release the travel built up meanwhile.
        lastRoot_ = a.root;
        if (applyRootMotion && dtForRoot > 0) {
            Transform* t = GetTransform();
            // The clip's movement is in the object's own space and is turned to its heading.
            t->SetPosition(t->GetPosition() + t->GetRotation() * delta);
        }
    }
}

void AnimationSystem::OnUpdate(float dt) {
    // Snapshot as weak references: an event may enable, disable or destroy animators. The
    // snapshot's storage is kept from frame to frame.
    std::vector<Ref<Animator>> list = std::move(snapshot_);
    list.assign(animators.begin(), animators.end());
    // A crowd's animators are scattered over the heap: each is asked for a few entries ahead, so
    // that the misses of several overlap instead of coming one after another (a prefetch of one
    // destroyed meanwhile is harmless; nothing is read through it).
    constexpr std::size_t kAhead = 4;
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The object's first 256 bytes: its header and what a step reads (see the field order).
        if (i + kAhead < n)
            PrefetchBytes(list[i + kAhead].Raw(), 256);
        // Listed animators were told of being switched on; one told since of being switched off
        // (by an event earlier in this loop) is skipped, without reading its object.
        if (Animator* p = list[i].Get(); p && p->IsRunning())
            p->Advance(dt);
    }
    // Drops the references but keeps the capacity for the next frame.
    list.clear();
    snapshot_ = std::move(list);
}

}  // namespace engine
