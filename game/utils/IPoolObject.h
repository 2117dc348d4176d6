#pragma once
// An object that can wait in a pool (Pool, PoolWithSO) and is told when it enters and leaves it, so
// that it can hide and show itself.

class IPoolObject {
  public:
    virtual ~IPoolObject() = default;
    /// The object is being put into a pool.
    virtual void OnEnterPool() = 0;
    /// The object is being taken out of a pool.
    virtual void OnExitPool() = 0;
};
