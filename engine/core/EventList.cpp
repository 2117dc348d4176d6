/*
 * Runs lists of stored calls and converts them to and from JSON. Invoking a list works on copies:
 * each wired call is matched by method name to a component at the moment it runs, its stored
 * argument is turned into a MethodArg, and the code listeners follow. Because the receiver is
 * looked up on every run and not cached, components added or removed in between change where a
 * call lands. Reading, writing and cloning handle the wired calls alone; listeners exist only at
 * run time.
 */
#include "engine/core/EventList.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

// Picks the one stored field that argKind selects; the other argument fields are ignored, so
// whoever fills a call must set the kind together with its value.
MethodArg EventCall::Arg() const {
    switch (argKind) {
        case ArgKind::None:
            return {};
        case ArgKind::Bool:
            return boolArg;
        case ArgKind::Int:
            return intArg;
        case ArgKind::Float:
            return floatArg;
        case ArgKind::String:
            return stringArg;
        case ArgKind::Object:
            // If the object is gone, the argument is still of the object kind but holds null, so
            // the called method must cope with that.
            return objectArg.Get();
    }
    return {};
}

namespace {
/// The component that takes a call: the target itself when it has the method, else the first
/// component of its object that has it (of `type` when given).
Component* Receiver(const EventCall& call) {
    Component* target = call.target.Get();
    if (!target)
        return nullptr;
    GameObject* go = target->GetGameObject();
    if (!call.type.empty()) {
        // A given type narrows the search strictly: without a match there is no fallback to the
        // target itself or to other components.
        const TypeInfo* t = TypeRegistry::FindFromData(call.type);
        if (!t)
            return nullptr;
        for (const auto& c : go->Components())
            if (c->GetType().IsA(t) && !c->IsDestroyPending() && c->GetType().FindMethod(call.method))
                return c.get();
        return nullptr;
    }
    if (target->GetType().FindMethod(call.method))
        return target;
    for (const auto& c : go->Components())
        if (c->GetType().FindMethod(call.method))
            return c.get();
    return nullptr;
}
}  // namespace

bool InvokeEventCall(const EventCall& call) {
    Component* target = call.target.Get();
    if (!target)
        return false;  // the receiver is gone: nothing to call, as for any weak reference
    if (Component* r = Receiver(call))
        return r->Invoke(call.method, call.Arg());
    // Reached only when no component took the call, so a component's own registered SetActive wins
    // over the object's. A call with a type never gets here as SetActive and ends in the error
    // below.
    if (call.method == "SetActive" && call.argKind == EventCall::ArgKind::Bool && call.type.empty()) {
        target->GetGameObject()->SetActive(call.boolArg);
        return true;
    }
    Log::Errorf("event call: no component of '{}' has a method '{}' callable by name",
                target->GetGameObject()->GetName(), call.method);
    return false;
}

void EventList::Invoke() const {
    // Copies: a call may change this list (a handler that rewires its own button).
    const std::vector<EventCall> wired = calls;
    for (const EventCall& c : wired) {
        try {
            InvokeEventCall(c);
        } catch (const std::exception& e) {
            Log::Exception(e, "event call " + c.method);
        }
    }
    // Copied after the wired calls have run, so a listener that one of them adds still runs in
    // this pass. One added by another listener waits for the next Invoke, and one removed by
    // another listener still runs this time.
    const auto listeners = listeners_;
    for (const auto& [id, f] : listeners) {
        try {
            f();
        } catch (const std::exception& e) {
            Log::Exception(e, "event listener");
        }
    }
}

EventList::ListenerId EventList::AddListener(std::function<void()> f) {
    // Ids count up from 1 and are not reused after a removal, so an old id can't remove a newer
    // listener.
    const ListenerId id = nextId_++;
    listeners_.emplace_back(id, std::move(f));
    return id;
}

void EventList::RemoveListener(ListenerId id) {
    std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
}

void EventList::AddCall(Component* target, std::string method, MethodArg arg) {
    EventCall c;
    c.target.Reset(target);
    c.method = std::move(method);
    // At most one alternative matches; an empty argument matches none and leaves the kind at None.
    if (auto* b = std::get_if<bool>(&arg))
        c.argKind = EventCall::ArgKind::Bool, c.boolArg = *b;
    else if (auto* i = std::get_if<int>(&arg))
        c.argKind = EventCall::ArgKind::Int, c.intArg = *i;
    else if (auto* f = std::get_if<float>(&arg))
        c.argKind = EventCall::ArgKind::Float, c.floatArg = *f;
    else if (auto* s = std::get_if<std::string>(&arg))
        c.argKind = EventCall::ArgKind::String, c.stringArg = *s;
    else if (auto* o = std::get_if<Object*>(&arg))
        c.argKind = EventCall::ArgKind::Object, c.objectArg.Reset(*o);
    calls.push_back(std::move(c));
}

bool ValueTraits<EventList>::Read(const Json& j, EventList& v, ReadContext& ctx) {
    if (j.is_null()) {
        v.calls.clear();
        return true;
    }
    if (!j.is_array()) {
        ctx.Error("expected an event as an array of {\"target\", \"method\"} calls");
        return false;
    }
    // Calls are gathered aside, so a value that is not an array leaves the old list untouched. A
    // bad entry is dropped and makes the result false, but the good ones still replace the list:
    // of three entries with a broken second, the first and third are kept in order.
    std::vector<EventCall> out;
    bool ok = true;
    for (std::size_t i = 0; i < j.size(); ++i) {
        ReadContext::Scope s(ctx, i);
        const Json& e = j[i];
        if (!e.is_object() || !e.contains("target") || !e.contains("method") || !e["method"].is_string()) {
            ctx.Error("expected {\"target\": {\"ref\": id}, \"method\": name}");
            ok = false;
            continue;
        }
        EventCall c;
        c.method = e["method"].get<std::string>();
        {
            ReadContext::Scope ts(ctx, "target");
            Object* o = detail::ResolveRef(e["target"], TypeOf<Component>(), ctx);
            if (!o) {
                ok = false;
                continue;
            }
            // The cast relies on ResolveRef having been asked for a Component.
            c.target.Reset(static_cast<Component*>(o));
        }
        if (e.contains("type")) {
            ReadContext::Scope ts(ctx, "type");
            if (!e["type"].is_string() || !TypeRegistry::FindFromData(e["type"].get<std::string>())) {
                ctx.Error("expected the name of a registered component type");
                ok = false;
                continue;
            }
            c.type = e["type"].get<std::string>();
        }
        if (e.contains("arg")) {
            ReadContext::Scope as(ctx, "arg");
            const Json& a = e["arg"];
            // Integers must be tested before numbers in general, since is_number accepts both: 5
            // becomes an Int argument, 5.5 a Float one. A null argument passes every branch and
            // stays None, as if it were absent.
            if (a.is_boolean()) {
                c.argKind = EventCall::ArgKind::Bool, c.boolArg = a.get<bool>();
            } else if (a.is_number_integer()) {
                if (!ValueTraits<int>::Read(a, c.intArg, ctx)) {
                    ok = false;
                    continue;
                }
                c.argKind = EventCall::ArgKind::Int;
            } else if (a.is_number()) {
                if (!ValueTraits<float>::Read(a, c.floatArg, ctx)) {
                    ok = false;
                    continue;
                }
                c.argKind = EventCall::ArgKind::Float;
            } else if (a.is_string()) {
                c.argKind = EventCall::ArgKind::String, c.stringArg = a.get<std::string>();
            } else if (a.is_object()) {
                Object* o = detail::ResolveRef(a, TypeOf<GameObject>(), ctx);
                if (!o) {
                    ok = false;
                    continue;
                }
                c.argKind = EventCall::ArgKind::Object;
                c.objectArg.Reset(o);
            } else if (!a.is_null()) {
                ctx.Error("expected a bool, a number, a text or a reference");
                ok = false;
                continue;
            }
        }
        out.push_back(std::move(c));
    }
    v.calls = std::move(out);
    return ok;
}

void ValueTraits<EventList>::Write(const EventList& v, Json& j, WriteContext& ctx) {
    j = Json::array();
    for (const EventCall& c : v.calls) {
        Json e;
        e["target"] = detail::WriteRef(c.target.Get(), ctx);
        // Optional keys are left out when unset, matching what Read takes as absent: no type, and
        // no argument for kind None.
        if (!c.type.empty())
            e["type"] = c.type;
        e["method"] = c.method;
        switch (c.argKind) {
            case EventCall::ArgKind::None:
                break;
            case EventCall::ArgKind::Bool:
                e["arg"] = c.boolArg;
                break;
            case EventCall::ArgKind::Int:
                e["arg"] = c.intArg;
                break;
            case EventCall::ArgKind::Float:
                e["arg"] = c.floatArg;
                break;
            case EventCall::ArgKind::String:
                e["arg"] = c.stringArg;
                break;
            case EventCall::ArgKind::Object:
                e["arg"] = detail::WriteRef(c.objectArg.Get(), ctx);
                break;
        }
        j.push_back(std::move(e));
    }
}

void ValueTraits<EventList>::Copy(const EventList& s, EventList& d, const CloneMap& map) {
    // The copied calls still point at the original tree until the loop below remaps both
    // references. Listeners already on the destination stay as they are.
    d.calls = s.calls;
    for (EventCall& c : d.calls) {
        c.target.Reset(map.Remap(c.target.Get()));
        c.objectArg.Reset(map.Remap(c.objectArg.Get()));
    }
}

}  // namespace engine
