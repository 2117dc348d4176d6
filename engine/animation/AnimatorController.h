#pragma once
/// The state machine of an animation controller, as shared data (an asset). Animator components
/// run it; many animators can share one controller.
///
/// File (assets/animations/<Name>.json, or inline as the Animator's "controller" field):
///     {"defaultState": "Idie",
///      "triggers": ["Run", "Fly", "Idie", "Attack", "Dance", "Knock"],
///      "states": [
///        {"name": "Run", "clip": "unit.run", "length": 0.6, "speed": 1, "loop": true},
///        {"name": "Take", "clip": "boss.take", "length": 1.2,
///         "events": [{"time": 0.55, "method": "Attack"}]}],
///      "transitions": [
///        {"from": "Any", "to": "Run", "trigger": "Run", "duration": 0.1},
///        {"from": "Take", "to": "Idle", "exitTime": 1.0, "duration": 0.2}]}
///
/// - `clip` names a procedural clip (see ProceduralClips.h); "" or absent: the state poses
///   nothing (a camera rig's states). `length` defaults to the clip's own length; `loop` to the
///   clip's own looping.
/// - An event's `time` is normalised (0..1 of the clip; `"seconds": s` may be given instead);
///   `method` is a public method registered by name on a component of the animator's object,
///   called with the optional `arg` (bool, number or text) when the clip passes that moment.
/// - A transition fires when its `trigger` is set (the trigger is consumed), or, without a
///   trigger, once the source state's normalised time reaches `exitTime`. "Any" as `from` means
///   every state; such a transition does not re-enter the state it leads to unless
///   `canTransitionToSelf` is true. `duration` is the blend in seconds.
/// - `triggers` lists the trigger names; when absent, the names used by transitions are the list.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/Serialization.h"

namespace engine {

struct AnimationEvent {
    /// Normalised time (0..1) within one cycle of the clip.
    float time = 0;
    std::string method;
    MethodArg arg;
};

struct AnimatorState {
    std::string name;
    std::string clip;
    float length = 1;
    float speed = 1;
    bool loop = true;
    std::vector<AnimationEvent> events;
};

struct AnimatorTransition {
    /// Index of the source state, or -1 for any state.
    int from = -1;
    int to = 0;
    std::string trigger;
    /// Used when there is no trigger: normalised time of the source state at which it fires.
    std::optional<float> exitTime;
    float duration = 0.1f;
    bool canTransitionToSelf = false;
};

struct ProceduralClip;
class AnimatorController;

/// What an animator's per-frame walk looks up in its controller, found once: each state's clip,
/// each transition's trigger bit (-1 none, -2 compare by name; only the first 64 triggers have
/// bits), per state the trigger bits that can take a transition from any state out of it, and the
/// state's own transitions in file order. Shared by every animator of the controller, so a crowd
/// of thousands reads one copy instead of one per unit.
struct AnimatorTables {
    const AnimatorController* owner = nullptr;
    std::size_t states = 0, transitions = 0, triggers = 0;  // the list sizes they were made for
    std::vector<const ProceduralClip*> clips;
    std::vector<int> transitionTrigger;
    std::vector<std::uint64_t> anyFire;
    std::vector<int> fromStart, fromOrder;
    bool byName = false;  // a transition from any state by name or without a trigger: the general walk

    bool FitsNow(const AnimatorController& c) const;
};

class AnimatorController {
  public:
    static std::shared_ptr<AnimatorController> FromJson(const Json& data, ReadContext& ctx);

    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<std::string> triggers;
    int defaultState = 0;

    /// Index of a state by name, -1 when there is none.
    int FindState(const std::string& name) const;
    bool HasTrigger(const std::string& name) const;

    /// The tables, made again when the lists changed size (or for a copy of another controller).
    std::shared_ptr<const AnimatorTables> Tables() const;

  private:
    mutable std::shared_ptr<const AnimatorTables> tables_;
};

inline bool AnimatorTables::FitsNow(const AnimatorController& c) const {
    return owner == &c && states == c.states.size() && transitions == c.transitions.size() &&
           triggers == c.triggers.size();
}

}  // namespace engine
