#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

/// An event with add and remove (C#-style `event`). A handler may name the scene object it
/// belongs to; once that object is destroyed the handler is skipped and its entry is dropped the
/// next time the event is raised, so that a long-lived shared event does not pile up the
/// handlers of every unit of every level.
template <class... A>
class GameEvent {
  public:
    using Handler = std::function<void(A...)>;

    /// Returns an id for Remove.
    std::uint64_t Add(Handler h, const engine::Object* owner = nullptr) {
        Entry e;
        e.id = ++_nextId;
        e.fn = std::move(h);
        if (owner) {
            e.owned = true;
            e.slot = owner->Slot();
            e.generation = owner->Generation();
        }
        // Amortised clean-up, so that handlers of gone owners cannot pile up between raises.
        if (_entries.size() >= _pruneAt && _invoking == 0) {
            Prune();
            _pruneAt = std::max<std::size_t>(64, 2 * _entries.size());
        }
        _entries.push_back(std::move(e));
        return _nextId;
    }
    void Remove(std::uint64_t id) {
        for (auto it = _entries.begin(); it != _entries.end(); ++it)
            if (it->id == id) {
                // During a raise the entry is only switched off, so that the walk keeps its place.
                if (_invoking > 0)
                    it->removed = true;
                else
                    _entries.erase(it);
                return;
            }
    }
    /// True while some handler's owner still exists (or has no owner).
    bool HasHandlers() const {
        for (const Entry& e : _entries)
            if (e.Live())
                return true;
        return false;
    }
    void Clear() { _entries.clear(); }

    /// Calls the live handlers in the order they were added. Handlers added meanwhile wait for the
    /// next raise.
    void Invoke(A... args) {
        if (_invoking == 0)
            Prune();
        ++_invoking;
        const std::size_t n = _entries.size();
        for (std::size_t i = 0; i < n && i < _entries.size(); ++i) {
            if (!_entries[i].Live())
                continue;
            Handler fn = _entries[i].fn;  // a handler may remove itself
            try {
                fn(args...);
            } catch (...) {
                --_invoking;
                throw;
            }
        }
        --_invoking;
    }

  private:
    struct Entry {
        std::uint64_t id = 0;
        Handler fn;
        bool owned = false;
        bool removed = false;
        std::uint32_t slot = 0, generation = 0;
        bool Live() const { return !removed && (!owned || engine::Object::IsAlive(slot, generation)); }
    };
    void Prune() {
        std::erase_if(_entries, [](const Entry& e) { return !e.Live(); });
    }
    std::vector<Entry> _entries;
    std::size_t _pruneAt = 64;
    int _invoking = 0;  // entries are not removed while a raise walks them
    std::uint64_t _nextId = 0;
};
