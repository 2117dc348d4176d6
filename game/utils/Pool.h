#pragma once
// One process-wide pool per element type, first in, first out. The pool refers to objects it does not
// own; clearing it destroys nothing.
#include <concepts>
#include <deque>
#include <functional>

#include "engine/core/Log.h"
#include "game/utils/IPoolObject.h"
#include "game/utils/PoolHandle.h"

template <class T>
requires std::derived_from<T, IPoolObject>
class Pool {
  public:
    Pool() = delete;

    /// The object that has waited longest, after its OnExitPool(); or, with nothing pooled, the
    /// result of onMissing() (not sent OnExitPool()). Objects destroyed while pooled are dropped.
    static T* GetFromPool(const std::function<T*()>& onMissing) {
        while (!_pool.empty()) {
            T* obj = Handle::Get(_pool.front());
            _pool.pop_front();
            if (!obj)
                continue;
            obj->OnExitPool();
            return obj;
        }
        if (!onMissing) {
            engine::Log::Error("Pool: the pool is empty and there is no way to make a new object");
            return nullptr;
        }
        return onMissing();
    }

    /// Sends obj OnEnterPool() (even when it is pooled already) and appends it unless it is there.
    static void SetInPool(T* obj) {
        if (!obj) {
            engine::Log::Error("Pool: cannot pool a missing object");
            return;
        }
        obj->OnEnterPool();
        for (const auto& h : _pool) {
            if (Handle::Get(h) == obj)
                return;
        }
        _pool.push_back(Handle::Make(obj));
    }

    /// Forgets every pooled object; they are not told.
    static void ForceClearAll() { _pool.clear(); }

  private:
    using Handle = PoolHandle<T>;
    static inline std::deque<typename Handle::Type> _pool;
};
