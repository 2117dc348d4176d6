#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "game/framework/ActualPointerToMethod.h"
#include "game/framework/ISignal.h"

/// Raised to the firer when a handler subscribes or unsubscribes for the record type whose
/// delivery is in progress: the rest of that delivery is skipped.
struct SignalListChangedError : std::logic_error {
    using std::logic_error::logic_error;
};

/// The scene's typed publish/subscribe channel. Firing a record calls every subscriber of that
/// exact record type at once, in subscription order; each handler gets its own copy of the
/// record. Handlers of destroyed scene objects are skipped; a failing handler is logged and the
/// delivery goes on. Delivery is re-entrant. Main thread only.
class SignalBus {
  public:
    SignalBus() = default;
    SignalBus(const SignalBus&) = delete;
    SignalBus& operator=(const SignalBus&) = delete;
    ~SignalBus();

    /// Delivers `data` to the subscribers of exactly T, in subscription order. A handler taking
    /// the record by value or by reference gets its own copy; one taking it by const reference
    /// cannot change it for the next. Throws SignalListChangedError when a handler changes T's
    /// list; a handler's own failure is logged instead.
    template <class T>
    SignalBus& Fire(T data) {
        static_assert(std::is_base_of_v<ISignal, T>, "signal records implement ISignal");
        static const std::size_t key = KeyOf(typeid(T));
        Deliver(key, GetList(key), &data);
        return *this;
    }

    /// Typed subscription of a receiver's handler; the record type is the handler's parameter
    /// type. The handler may be declared by a base class of the receiver. A receiver of none is
    /// stored but never called.
    template <class O, class C, class R, class P>
    requires std::is_base_of_v<C, O> SignalBus& Sub(O* obj, R (C::*callBack)(P)) {
        return SubTyped<std::remove_cvref_t<P>, C>(obj, MethodHandle::Of(callBack));
    }
    template <class O, class C, class R, class P>
    requires std::is_base_of_v<C, O> SignalBus& Sub(O* obj, R (C::*callBack)(P) const) {
        return SubTyped<std::remove_cvref_t<P>, C>(obj, MethodHandle::Of(callBack));
    }

    /// Appends (obj, info) to the list of `type`. `self` is the receiver seen as the class that
    /// declares the method; `object` the scene object behind it (none for plain receivers).
    SignalBus& Sub(std::type_index type, const void* obj, void* self, const engine::Object* object,
                   const MethodHandle& info);
    /// Removes every entry of `type` with this receiver and method; the others keep their order.
    SignalBus& UnSub(std::type_index type, const void* obj, const MethodHandle& info);
    template <class O, class C, class R, class P>
    requires std::is_base_of_v<C, O> SignalBus& UnSub(std::type_index type, O* obj, R (C::*callBack)(P)) {
        return UnSub(type, ReceiverIdentity(obj), MethodHandle::Of(callBack));
    }

    /// Forgets every type and its list. A delivery in progress finishes over its own list.
    void Clear();
    void Dispose() { Clear(); }

    /// Number of entries for a type (0 when the type has no list).
    std::size_t Count(std::type_index type) const;
    /// True if the type has a list, empty or not.
    bool HasList(std::type_index type) const;

  private:
    struct List {
        std::vector<ActualPointerToMethod> entries;
        std::uint64_t version = 0;
    };

    template <class T, class C, class O>
    SignalBus& SubTyped(O* obj, const MethodHandle& info) {
        static_assert(std::is_base_of_v<ISignal, T>, "signal records implement ISignal");
        using Self = std::remove_const_t<C>;
        return Sub(typeid(T), ReceiverIdentity(obj), const_cast<Self*>(static_cast<const Self*>(obj)),
                   ReceiverObject(obj), info);
    }

    /// A small dense number per record type, shared by all buses, so that Fire needs no hashing.
    static std::size_t KeyOf(std::type_index type);
    static std::string NameOf(std::size_t key);
    List& GetList(std::size_t key);
    const List* FindList(std::size_t key) const;
    void Deliver(std::size_t key, List& list, const void* data);

    std::vector<std::unique_ptr<List>> _dictionary;
    // Lists forgotten by Clear while a delivery still walks them.
    std::vector<std::unique_ptr<List>> _retired;
    int _delivering = 0;
};
