#pragma once
// How a pool holds what it does not own. Scene objects and components are held weakly: one that the
// engine destroys while it waits in a pool is skipped instead of handed out as a dangling pointer.
// Anything else is held by its address, and its owner keeps it alive while it is pooled.
#include <concepts>

#include "engine/core/Object.h"

template <class T>
struct PoolHandle {
    using Type = T*;
    static Type Make(T* p) { return p; }
    static T* Get(const Type& h) { return h; }
};

template <class T>
requires std::derived_from<T, engine::Object>
struct PoolHandle<T> {
    using Type = engine::Ref<T>;
    static Type Make(T* p) { return Type(p); }
    static T* Get(const Type& h) { return h.Get(); }
};
