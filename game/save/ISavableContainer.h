#pragma once
#include <cstdint>

#include "game/save/DataSource.h"

/// What the background writer reads from a store. Both calls are made from the writer's thread while
/// the main thread keeps changing the store, so an implementation must make them safe to call then.
class ISavableContainer {
  public:
    virtual ~ISavableContainer() = default;
    /// The change counter: raised once per change, after the change is complete.
    virtual std::uint64_t SavedTimes() const = 0;
    /// A consistent copy of the contents: never a state in the middle of a change.
    virtual ::DataSource DataSource() const = 0;
};
