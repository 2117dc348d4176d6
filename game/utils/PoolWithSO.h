#pragma once
// One process-wide pool per element type, split into buckets by a key object. Keys match by identity
// (the same object), never by value. Each bucket is first in, first out.
#include <concepts>
#include <deque>
#include <functional>
#include <vector>

#include "engine/core/Log.h"
#include "game/utils/IPoolObject.h"
#include "game/utils/PoolHandle.h"

template <class Q, class T>
requires std::derived_from<T, IPoolObject>
class PoolWithSO {
  public:
    PoolWithSO() = delete;

    /// Takes the longest-waiting object out of the bucket of id and sends it OnExitPool().
    /// onMissing must fill the bucket (with SetInPool(id, obj)) when the bucket is missing or empty;
    /// it runs once for a missing bucket and once more if the bucket is then still empty. If it
    /// leaves nothing to hand out, the call logs an error and returns nullptr.
    static T* GetFromPool(const Q* id, const std::function<void()>& onMissing) {
        if (!id) {
            engine::Log::Error("PoolWithSO: a pool key is required");
            return nullptr;
        }
        if (!Find(id) && onMissing)
            onMissing();
        PoolObj* bucket = Find(id);
        if (bucket)
            DropDestroyed(*bucket);
        if (bucket && bucket->List.empty() && onMissing) {
            onMissing();
            // onMissing may have added buckets and moved this one.
            bucket = Find(id);
            if (bucket)
                DropDestroyed(*bucket);
        }
        if (!bucket || bucket->List.empty()) {
            engine::Log::Error("PoolWithSO: the bucket is still empty after onMissing");
            return nullptr;
        }
        T* obj = Handle::Get(bucket->List.front());
        bucket->List.pop_front();
        obj->OnExitPool();
        return obj;
    }

    /// Sends obj OnEnterPool() and appends it to the bucket of id (a new bucket for a new key)
    /// unless that bucket holds it already.
    static void SetInPool(const Q* id, T* obj) {
        if (!id || !obj) {
            engine::Log::Error("PoolWithSO: cannot pool without a key and an object");
            return;
        }
        obj->OnEnterPool();
        PoolObj* bucket = Find(id);
        if (!bucket) {
            _pool.push_back(PoolObj{KeyHandle::Make(const_cast<Q*>(id)), {Handle::Make(obj)}});
            return;
        }
        for (const auto& h : bucket->List) {
            if (Handle::Get(h) == obj)
                return;
        }
        bucket->List.push_back(Handle::Make(obj));
    }

    /// Forgets every bucket; pooled objects are not told.
    static void ForceClearAll() { _pool.clear(); }

  private:
    using Handle = PoolHandle<T>;
    using KeyHandle = PoolHandle<Q>;
    struct PoolObj {
        typename KeyHandle::Type Id;
        std::deque<typename Handle::Type> List;
    };

    static PoolObj* Find(const Q* id) {
        for (PoolObj& b : _pool) {
            if (KeyHandle::Get(b.Id) == id)
                return &b;
        }
        return nullptr;
    }
    static void DropDestroyed(PoolObj& b) {
        std::erase_if(b.List, [](const auto& h) { return Handle::Get(h) == nullptr; });
    }

    static inline std::vector<PoolObj> _pool;
};
