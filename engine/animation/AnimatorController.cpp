/*
 * Turns the JSON of an animation controller into checked states, transitions and triggers, then
 * boils those lists down to index tables for the per-frame walk. Loading goes in one direction:
 * states first, because the default state and the transitions name them and are stored as indices,
 * then the trigger list, which may be gathered from the transitions. Most errors only clear a flag
 * and let reading go on, so one load can report several, but a controller with an error in it is
 * not handed out. The tables are built on first request and kept in the controller until its
 * identity or list sizes no longer match.
 */
#include "engine/animation/AnimatorController.h"

#include <algorithm>

#include "engine/animation/ProceduralClips.h"
#include "engine/core/Assets.h"

namespace {
// Exists for the side effect of its initialiser: the loader for "animations" is registered during
// static initialisation, with no explicit call from elsewhere.
const bool kRegistered = [] {
    engine::Assets::RegisterKind<engine::AnimatorController>("animations",
                                                             &engine::AnimatorController::FromJson);
    return true;
}();
}  // namespace

namespace engine {

namespace {

// A missing key leaves `out` as the caller set it, so callers put the default there first. Only a
// missing required key counts as a failure.
bool ReadString(const Json& o, const char* key, std::string& out, ReadContext& ctx, bool required) {
    if (!o.contains(key)) {
        if (required)
            ctx.Error(std::string("missing \"") + key + "\"");
        return !required;
    }
    ReadContext::Scope s(ctx, key);
    return ValueTraits<std::string>::Read(o[key], out, ctx);
}

bool ReadFloat(const Json& o, const char* key, float& out, ReadContext& ctx) {
    if (!o.contains(key))
        return true;
    ReadContext::Scope s(ctx, key);
    return ValueTraits<float>::Read(o[key], out, ctx);
}

bool ReadState(const Json& j, AnimatorState& st, ReadContext& ctx) {
    if (!j.is_object()) {
        ctx.Error("expected a state as an object");
        return false;
    }
    bool ok = ReadString(j, "name", st.name, ctx, true);
    // The read stands to the left of `&& ok` here and below; the other way round, an earlier
    // failure would short-circuit it and later errors would go unreported.
    ok = ReadString(j, "clip", st.clip, ctx, false) && ok;
    const ProceduralClip* clip = nullptr;
    if (!st.clip.empty()) {
        clip = FindClip(st.clip);
        if (!clip) {
            ReadContext::Scope s(ctx, "clip");
            ctx.Error("unknown clip '" + st.clip + "'");
            ok = false;
        }
    }
    // The clip's own values go in before the optional keys are read, so "length" and "loop" in the
    // file override them. With "unit.run" and no "length" the state gets 0.6; a state without a
    // clip gets 1 and loops.
    st.length = clip ? clip->length : 1.0f;
    st.loop = clip ? clip->loop : true;
    ok = ReadFloat(j, "length", st.length, ctx) && ok;
    ok = ReadFloat(j, "speed", st.speed, ctx) && ok;
    if (j.contains("loop")) {
        ReadContext::Scope s(ctx, "loop");
        ok = ValueTraits<bool>::Read(j["loop"], st.loop, ctx) && ok;
    }
    // Written as a negation so that NaN is refused along with 0 and negatives. The length is then
    // set to 1 so that the events below can still be checked against a usable divisor, though the
    // state has already failed.
    if (!(st.length > 0)) {
        ReadContext::Scope s(ctx, "length");
        ctx.Error("a clip length must be greater than 0");
        st.length = 1;
        ok = false;
    }
    if (j.contains("events")) {
        ReadContext::Scope es(ctx, "events");
        if (!j["events"].is_array()) {
            ctx.Error("expected an array of events");
            return false;
        }
        for (std::size_t i = 0; i < j["events"].size(); ++i) {
            ReadContext::Scope is(ctx, i);
            const Json& e = j["events"][i];
            if (!e.is_object()) {
                ctx.Error("expected an event as an object");
                ok = false;
                continue;
            }
            AnimationEvent ev;
            ok = ReadString(e, "method", ev.method, ctx, true) && ok;
            // Negative means "seconds" was not given. When both keys are present, "seconds" wins
            // over "time".
            float seconds = -1;
            ok = ReadFloat(e, "time", ev.time, ctx) && ok;
            ok = ReadFloat(e, "seconds", seconds, ctx) && ok;
            // Needs the final length, which is why events are read after it. In a clip of length
            // 1.2, "seconds": 0.6 becomes time 0.5; the state's speed plays no part.
            if (seconds >= 0)
                ev.time = seconds / st.length;
            if (!(ev.time >= 0 && ev.time <= 1)) {  // NaN too (a clip of length 0)
                ctx.Error("an event's moment must lie within the clip (time 0..1)");
                ok = false;
                continue;
            }
            if (e.contains("arg")) {
                const Json& a = e["arg"];
                ReadContext::Scope as(ctx, "arg");
                int whole = 0;
                float number = 0;
                // The integer test must come before the general number test, which is true for
                // integers as well. So 3 is passed on as an int and 3.5 as a float.
                if (a.is_boolean())
                    ev.arg = a.get<bool>();
                else if (a.is_number_integer()) {
                    if (ValueTraits<int>::Read(a, whole, ctx))
                        ev.arg = whole;
                    else
                        ok = false;
                } else if (a.is_number()) {
                    if (ValueTraits<float>::Read(a, number, ctx))
                        ev.arg = number;
                    else
                        ok = false;
                } else if (a.is_string())
                    ev.arg = a.get<std::string>();
                else {
                    ctx.Error("expected a bool, a number or a text");
                    ok = false;
                }
            }
            st.events.push_back(std::move(ev));
        }
        // Puts events in the order the clip passes them, whatever their order in the file. The
        // stable sort keeps file order for events at the same moment.
        std::stable_sort(st.events.begin(), st.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    return ok;
}

}  // namespace

// Returns null if anything failed. A wrong overall shape (no object, no states, transitions not in
// an array) ends the load at once, while a bad entry is reported and the loop moves on to the
// next.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& data, ReadContext& ctx) {
    if (!data.is_object()) {
        ctx.Error("expected an animation controller as an object");
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    bool ok = true;
    // Insisting on one state at least is what makes the initial `defaultState` of 0 a valid index
    // when the file names none.
    if (!data.contains("states") || !data["states"].is_array() || data["states"].empty()) {
        ctx.Error("an animation controller needs a non-empty array \"states\"");
        return nullptr;
    }
    {
        ReadContext::Scope s(ctx, "states");
        for (std::size_t i = 0; i < data["states"].size(); ++i) {
            ReadContext::Scope is(ctx, i);
            AnimatorState st;
            ok = ReadState(data["states"][i], st, ctx) && ok;
            // Checked before the state is appended, otherwise it would find itself. Names must be
            // unique because FindState returns the first match and a later namesake could never be
            // reached.
            if (c->FindState(st.name) >= 0) {
                ctx.Error("a second state named '" + st.name + "'");
                ok = false;
            }
            c->states.push_back(std::move(st));
        }
    }
    if (data.contains("defaultState")) {
        ReadContext::Scope s(ctx, "defaultState");
        std::string name;
        if (ValueTraits<std::string>::Read(data["defaultState"], name, ctx)) {
            c->defaultState = c->FindState(name);
            if (c->defaultState < 0) {
                ctx.Error("no state named '" + name + "'");
                ok = false;
                c->defaultState = 0;
            }
        } else {
            ok = false;
        }
    }
    if (data.contains("transitions")) {
        ReadContext::Scope s(ctx, "transitions");
        if (!data["transitions"].is_array()) {
            ctx.Error("expected an array of transitions");
            return nullptr;
        }
        for (std::size_t i = 0; i < data["transitions"].size(); ++i) {
            ReadContext::Scope is(ctx, i);
            const Json& t = data["transitions"][i];
            if (!t.is_object()) {
                ctx.Error("expected a transition as an object");
                ok = false;
                continue;
            }
            AnimatorTransition tr;
            // A transition without "from" counts as one from any state.
            std::string from = "Any", to;
            ok = ReadString(t, "from", from, ctx, false) && ok;
            ok = ReadString(t, "to", to, ctx, true) && ok;
            ok = ReadString(t, "trigger", tr.trigger, ctx, false) && ok;
            ok = ReadFloat(t, "duration", tr.duration, ctx) && ok;
            if (t.contains("exitTime")) {
                // The optional is filled only when the key is present, since its being empty is
                // what tells a transition without an exit time apart from one that fires at 0.
                float e = 1;
                ok = ReadFloat(t, "exitTime", e, ctx) && ok;
                tr.exitTime = e;
            }
            if (t.contains("canTransitionToSelf")) {
                ReadContext::Scope cs(ctx, "canTransitionToSelf");
                ok = ValueTraits<bool>::Read(t["canTransitionToSelf"], tr.canTransitionToSelf, ctx) && ok;
            }
            // "Any" is a reserved word here: it gives -1 even if a state bears that name.
            tr.from = from == "Any" ? -1 : c->FindState(from);
            tr.to = c->FindState(to);
            // FindState also answers -1 for an unknown name, the same value that stands for any
            // state. Comparing the text again keeps a misspelt source from turning into a
            // transition out of every state.
            if ((from != "Any" && tr.from < 0) || tr.to < 0) {
                ctx.Error("a transition names a state that does not exist");
                ok = false;
                continue;
            }
            if (tr.trigger.empty() && !tr.exitTime) {
                ctx.Error("a transition needs a \"trigger\" or an \"exitTime\"");
                ok = false;
                continue;
            }
            // Unknown sources were dropped above, so a negative `from` can only mean any state
            // here. An exit time alone is not enough for these.
            if (tr.from < 0 && tr.trigger.empty()) {
                ctx.Error("a transition from any state needs a trigger");
                ok = false;
                continue;
            }
            // Negative durations become 0, and so does NaN, because std::max keeps its first
            // argument when the comparison is false.
            tr.duration = std::max(0.0f, tr.duration);
            c->transitions.push_back(std::move(tr));
        }
    }
    if (data.contains("triggers")) {
        ReadContext::Scope s(ctx, "triggers");
        ok = ValueTraits<std::vector<std::string>>::Read(data["triggers"], c->triggers, ctx) && ok;
    } else {
        // Gathers each name once, in order of first use. That order decides the bit Tables() gives
        // each trigger.
        for (const auto& t : c->transitions)
            if (!t.trigger.empty() && !c->HasTrigger(t.trigger))
                c->triggers.push_back(t.trigger);
    }
    return ok ? c : nullptr;
}

int AnimatorController::FindState(const std::string& name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name)
            return static_cast<int>(i);
    return -1;
}

bool AnimatorController::HasTrigger(const std::string& name) const {
    return std::find(triggers.begin(), triggers.end(), name) != triggers.end();
}

// Rebuilds into a new object rather than altering the old one, so a caller still holding the
// earlier tables can go on reading them. The owner check makes a copied controller, which starts
// out sharing the original's pointer, build its own.
std::shared_ptr<const AnimatorTables> AnimatorController::Tables() const {
    if (tables_ && tables_->FitsNow(*this))
        return tables_;
    auto t = std::make_shared<AnimatorTables>();
    t->owner = this;
    t->states = states.size();
    t->transitions = transitions.size();
    t->triggers = triggers.size();
    // One entry per state, null where there is no clip, so a state's index is also its clip's
    // index. The raw pointers stay valid because FindClip points into a static table.
    for (const AnimatorState& st : states)
        t->clips.push_back(st.clip.empty() ? nullptr : FindClip(st.clip));
    for (const AnimatorTransition& tr : transitions) {
        int bit = -1;
        if (!tr.trigger.empty()) {
            auto it = std::find(triggers.begin(), triggers.end(), tr.trigger);
            const auto index = it - triggers.begin();
            // The bit is the trigger's position in the list. Position 64 and beyond does not fit
            // the 64-bit mask and gets -2, as does a name the list lacks.
            bit = it != triggers.end() && index < 64 ? static_cast<int>(index) : -2;
        }
        t->transitionTrigger.push_back(bit);
    }
    // Per state: the triggers that can take a transition from any state out of it, and the
    // transitions from it in file order.
    const std::size_t n = states.size();
    t->anyFire.assign(n, 0);
    t->fromStart.assign(n + 1, 0);
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const AnimatorTransition& tr = transitions[i];
        // A transition from any state that has no bit cannot be put in the masks, so it sets
        // `byName` instead of being lost.
        if (tr.from == -1) {
            if (t->transitionTrigger[i] < 0) {
                t->byName = true;
                continue;
            }
            // A state's mask leaves out transitions leading back to that same state unless they
            // allow it. With Any to state 2 on bit 0, states 0 and 1 get the bit and state 2 does
            // not.
            for (std::size_t st = 0; st < n; ++st)
                if (!(tr.to == static_cast<int>(st) && !tr.canTransitionToSelf))
                    t->anyFire[st] |= std::uint64_t{1} << t->transitionTrigger[i];
        } else if (tr.from >= 0 && static_cast<std::size_t>(tr.from) < n) {
            // Counts go one slot too far right so that the running sum below turns them into start
            // offsets. With three states, two transitions from state 0 and one from state 2, the
            // counts 0,2,0,1 become 0,2,2,3: state 1 has the empty range 2..2.
            ++t->fromStart[std::size_t(tr.from) + 1];
        }
    }
    for (std::size_t st = 0; st < n; ++st)
        t->fromStart[st + 1] += t->fromStart[st];
    t->fromOrder.assign(std::size_t(t->fromStart[n]), 0);
    // A write cursor for each state, copied so that `fromStart` stays intact. The last offset is
    // only an end mark and needs no cursor.
    std::vector<int> fill(t->fromStart.begin(), t->fromStart.end() - 1);
    // Walking the transitions in index order keeps file order within each state's range.
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const int from = transitions[i].from;
        if (from >= 0 && static_cast<std::size_t>(from) < n)
            t->fromOrder[std::size_t(fill[std::size_t(from)]++)] = static_cast<int>(i);
    }
    tables_ = std::move(t);
    return tables_;
}

}  // namespace engine
