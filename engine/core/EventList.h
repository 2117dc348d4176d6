#pragma once
/// Editor-wired events: an ordered list of calls (target, public method name, optional argument)
/// set in scene data, plus listeners added from code. Buttons, panels and animation clips use
/// them.
///
/// Scene format, a JSON array:
///     "onClick": [{"target": {"ref": "menu"}, "method": "OnClick"},
///                 {"target": {"ref": "panel"}, "method": "SetActive", "arg": false},
///                 {"target": {"ref": "hud"}, "type": "Counter", "method": "Add", "arg": 5}]
/// `target` names a component or an object of the same file. The call goes to the named component
/// when it has the method; otherwise (or when `type` names a component type) to the first
/// component of the target's object that has it; "SetActive" with a bool argument falls back to
/// the object itself. `arg` is a bool, a number, a text or a reference ({"ref": id}).
///
/// Calls run in list order, then the code listeners in the order they were added. A call whose
/// target is gone is skipped; a call that throws is logged with its trace and the rest still run.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"

namespace engine {

struct EventCall {
    /// The component that receives the call (for an object target: its first component).
    Ref<Component> target;
    /// Component type on the target's object to call instead of `target` itself; "" for none.
    std::string type;
    std::string method;
    enum class ArgKind { None, Bool, Int, Float, String, Object } argKind = ArgKind::None;
    bool boolArg = false;
    int intArg = 0;
    float floatArg = 0;
    std::string stringArg;
    Ref<Object> objectArg;

    MethodArg Arg() const;
};

class EventList {
  public:
    using ListenerId = std::uint64_t;

    /// Runs every wired call, then every code listener.
    void Invoke() const;

    /// Adds a call made in code; returns its id for RemoveListener.
    ListenerId AddListener(std::function<void()> f);
    void RemoveListener(ListenerId id);
    void RemoveAllListeners() { listeners_.clear(); }
    /// Wired calls plus code listeners.
    int Count() const { return static_cast<int>(calls.size() + listeners_.size()); }
    bool Empty() const { return calls.empty() && listeners_.empty(); }

    /// The wired calls (scene data).
    std::vector<EventCall> calls;

    /// Adds a wired call in code (same rules as scene data).
    void AddCall(Component* target, std::string method, MethodArg arg = {});

  private:
    std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
    ListenerId nextId_ = 1;
};

/// Invokes one wired call; false (with an error line) when no receiver has the method.
bool InvokeEventCall(const EventCall& call);

template <>
struct IsRecordType<EventList> : std::false_type {};
template <>
struct IsRecordType<EventCall> : std::false_type {};

template <>
struct ValueTraits<EventList> : ValueTraitsBase {
    static bool Read(const Json& j, EventList& v, ReadContext& ctx);
    static void Write(const EventList& v, Json& j, WriteContext& ctx);
    /// Wired calls are copied with their references re-pointed into a cloned tree; code listeners
    /// belong to the original and are not copied.
    static void Copy(const EventList& s, EventList& d, const CloneMap& map);
};

}  // namespace engine
