#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"

class ActualPointerToMethod;

namespace signal_detail {
/// Calls the entries from `first` on while they share its handler, up to `end`, and returns how
/// many it went over. Stops after a call that moved `version` (the list changed under it).
template <class Self, class P, class F>
std::size_t CallRun(const ActualPointerToMethod* first, const ActualPointerToMethod* end, const void* record,
                    const std::uint64_t* version);
std::size_t CallRunGeneric(const ActualPointerToMethod* first, const ActualPointerToMethod* end,
                           const void* record, const std::uint64_t* version);
}  // namespace signal_detail

/// The handler half of a subscription: a comparable identity of a method and the way to call it
/// with a record. Made either from a member function (typed subscriptions) or from a method
/// marked in the type registry (the container's subscriptions); the two never compare equal.
class MethodHandle {
  public:
    MethodHandle() = default;

    /// A member function taking the record by value, by const reference or by reference.
    template <class C, class R, class P>
    static MethodHandle Of(R (C::*fn)(P)) {
        return Make<C, P, false>(fn);
    }
    template <class C, class R, class P>
    static MethodHandle Of(R (C::*fn)(P) const) {
        return Make<C, P, true>(fn);
    }
    /// A method of the type registry (invokeRaw is called with a pointer to the record).
    static MethodHandle Of(const engine::MethodInfo& method);
    /// A handler that does nothing (it still compares unequal to every real one).
    static MethodHandle Nothing();

    explicit operator bool() const { return _thunk != nullptr; }
    bool operator==(const MethodHandle& o) const {
        return _thunk == o._thunk && _class == o._class && std::memcmp(_bytes, o._bytes, sizeof _bytes) == 0;
    }

    /// Calls the method on `self` (a pointer to the class that declares it) with `record`, a
    /// record of the subscription's type that the callee may not keep.
    void Call(void* self, const void* record) const { _thunk(_bytes, self, record); }

    /// Delivers `record` to the run of entries from `first` that share this handler (see
    /// signal_detail::CallRun); a run's handler is read once, not once per receiver.
    std::size_t CallRun(const ActualPointerToMethod* first, const ActualPointerToMethod* end,
                        const void* record, const std::uint64_t* version) const {
        return _run(first, end, record, version);
    }

  private:
    friend class ActualPointerToMethod;
    template <class Self, class P, class F>
    friend std::size_t signal_detail::CallRun(const ActualPointerToMethod*, const ActualPointerToMethod*,
                                              const void*, const std::uint64_t*);
    using Thunk = void (*)(const unsigned char* bytes, void* self, const void* record);
    using Run = std::size_t (*)(const ActualPointerToMethod* first, const ActualPointerToMethod* end,
                                const void* record, const std::uint64_t* version);
    static constexpr std::size_t kBytes = 2 * sizeof(void*);

    template <class C, class P, bool IsConst, class F>
    static MethodHandle Make(F fn) {
        static_assert(sizeof(F) <= kBytes, "member function pointer larger than expected");
        MethodHandle h;
        std::memcpy(h._bytes, &fn, sizeof(F));
        h._class = &typeid(C);
        using Self = std::conditional_t<IsConst, const C, C>;
        h._thunk = [](const unsigned char* bytes, void* self, const void* record) {
            F f;
            std::memcpy(&f, bytes, sizeof(F));
            Invoke<Self, P>(f, self, record);
        };
        h._run = &signal_detail::CallRun<Self, P, F>;
        return h;
    }

    template <class Self, class P, class F>
    static void Invoke(F f, void* self, const void* record) {
        using Rec = std::remove_cvref_t<P>;
        if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>) {
            // A handler that takes the record by mutable reference gets its own copy, so
            // that what it changes reaches no later handler.
            Rec copy = *static_cast<const Rec*>(record);
            (static_cast<Self*>(self)->*f)(copy);
        } else {
            // By value the parameter is the handler's own copy; by const reference it
            // cannot change what later handlers receive.
            (static_cast<Self*>(self)->*f)(*static_cast<const Rec*>(record));
        }
    }

    Thunk _thunk = nullptr;
    Run _run = &signal_detail::CallRunGeneric;
    const std::type_info* _class = nullptr;
    alignas(void*) unsigned char _bytes[kBytes] = {};
};

/// One subscription: a receiver and a handler method of it.
class ActualPointerToMethod {
  public:
    ActualPointerToMethod() = default;
    /// `identity` names the receiver for IsSame; `self` is the pointer the method is called on
    /// (the same object seen as the class that declares the method); `object` is the scene
    /// object behind the receiver, if any, whose destruction silences the subscription.
    ActualPointerToMethod(const void* identity, void* self, const engine::Object* object, MethodHandle info);

    /// Calls the handler with `data` unless the receiver is missing or destroyed. A failing
    /// handler is caught and its trace written to the error log; the caller goes on. Touches no
    /// member after the call, since the handler may change the list that holds this entry.
    void CallAll(const void* data) const {
        // Plain receivers (no scene object) are always called.
        if (_generation != kPlain && !engine::Object::IsAlive(_slot, _generation))
            return;
        try {
            _info.Call(_self, data);
        } catch (...) {
            LogFailure();
        }
    }

    /// The very same receiver (identity) and the same method.
    bool IsSame(const void* identity, const MethodHandle& info) const {
        return _obj == identity && _info == info;
    }

    /// Delivers to this entry and the ones after it (up to `end`) that share its handler, as
    /// CallAll would one by one; returns how many entries it went over. Stops after a call that
    /// moved `version`.
    std::size_t CallRun(const ActualPointerToMethod* end, const void* data,
                        const std::uint64_t* version) const {
        return _info.CallRun(this, end, data, version);
    }

    /// Marks whether this entry has the same handler as the one before it in its list, which
    /// lets delivery call a run of them with the handler read once.
    void SetSharesPrevious(const ActualPointerToMethod* previous) {
        _sharesPrevious = previous && previous->_info == _info;
    }

  private:
    template <class Self, class P, class F>
    friend std::size_t signal_detail::CallRun(const ActualPointerToMethod*, const ActualPointerToMethod*,
                                              const void*, const std::uint64_t*);
    friend std::size_t signal_detail::CallRunGeneric(const ActualPointerToMethod*,
                                                     const ActualPointerToMethod*, const void*,
                                                     const std::uint64_t*);

    bool Alive() const { return _generation == kPlain || engine::Object::IsAlive(_slot, _generation); }

    // Hot fields first: delivery reads the handler, the receiver and its liveness only.
    MethodHandle _info;
    void* _self = nullptr;
    std::uint32_t _slot = 0;
    std::uint32_t _generation = kPlain;
    const void* _obj = nullptr;
    bool _sharesPrevious = false;

    // Marks a receiver that is no scene object.
    static constexpr std::uint32_t kPlain = engine::Object::kNoGeneration;

    static void LogFailure();
};

namespace signal_detail {
template <class Self, class P, class F>
std::size_t CallRun(const ActualPointerToMethod* first, const ActualPointerToMethod* end, const void* record,
                    const std::uint64_t* version) {
    F f;
    std::memcpy(&f, first->_info._bytes, sizeof(F));
    const std::uint64_t expected = *version;
    const ActualPointerToMethod* e = first;
    do {
        // Plain receivers (no scene object) are always called.
        if (e->Alive()) {
            try {
                MethodHandle::Invoke<Self, P>(f, e->_self, record);
            } catch (...) {
                ActualPointerToMethod::LogFailure();
            }
            if (*version != expected)
                return static_cast<std::size_t>(e - first) + 1;
        }
        ++e;
    } while (e != end && e->_sharesPrevious);
    return static_cast<std::size_t>(e - first);
}
}  // namespace signal_detail

/// Identity of a receiver for subscriptions: scene objects by their Object base, so that a
/// receiver seen through different classes of its tree is still the same one.
template <class C>
const void* ReceiverIdentity(const C* obj) {
    if constexpr (std::is_base_of_v<engine::Object, C>)
        return static_cast<const engine::Object*>(obj);
    else
        return obj;
}
template <class C>
const engine::Object* ReceiverObject(const C* obj) {
    if constexpr (std::is_base_of_v<engine::Object, C>)
        return obj;
    else
        return nullptr;
}
