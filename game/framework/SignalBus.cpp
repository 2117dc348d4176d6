/*
 * Routes signal records to their subscribers through lists indexed by a small number per record
 * type. Sub and UnSub turn the type into its number, find or create the list, and raise its
 * version when they change it. Fire reaches Deliver, which walks that list and compares the
 * version after each step. The type table is shared by all buses under a lock, while the lists
 * belong to one bus and have none. Lists are held by pointer, so one being delivered stays put
 * when a handler makes the dictionary grow for another type.
 */
#include "game/framework/SignalBus.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {
struct Keys {
    std::mutex lock;
    std::unordered_map<std::type_index, std::size_t> byType;
    std::vector<std::type_index> types;
};
Keys& AllKeys() {
    static Keys k;
    return k;
}
}  // namespace

SignalBus::~SignalBus() = default;

std::size_t SignalBus::KeyOf(std::type_index type) {
    // The lock only guards the static table against buses of other worlds on other threads (tests);
    // Fire reads its key once per record type.
    Keys& k = AllKeys();
    std::lock_guard<std::mutex> guard(k.lock);
    // The new key is the type's index in `types`: the first type seen gets 0, the second 1, and a
    // known type keeps its number. NameOf relies on this, so map and vector must grow together
    // under the lock.
    auto [it, added] = k.byType.try_emplace(type, k.types.size());
    if (added)
        k.types.push_back(type);
    return it->second;
}

std::string SignalBus::NameOf(std::size_t key) {
    Keys& k = AllKeys();
    std::string mangled;
    {
        std::lock_guard<std::mutex> guard(k.lock);
        if (key >= k.types.size())
            return "?";
        mangled = k.types[key].name();
    }
    int status = 0;
    char* out = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string name = status == 0 && out ? out : mangled;
    // The demangled buffer is allocated with malloc, so it is released with free, which also
    // accepts the null of a failed demangling.
    std::free(out);
    return name;
}

SignalBus::List& SignalBus::GetList(std::size_t key) {
    if (key >= _dictionary.size())
        _dictionary.resize(key + 1);
    auto& slot = _dictionary[key];
    if (!slot)
        slot = std::make_unique<List>();
    return *slot;
}

const SignalBus::List* SignalBus::FindList(std::size_t key) const {
    return key < _dictionary.size() ? _dictionary[key].get() : nullptr;
}

void SignalBus::Deliver(std::size_t key, List& list, const void* data) {
    // Counts nested deliveries, also when one is left by an exception. If a handler fires another
    // record the count goes 1, 2, 1, and lists retired by Clear are freed only at 0, when no outer
    // loop can still be using them.
    struct Depth {
        SignalBus& bus;
        explicit Depth(SignalBus& b) : bus(b) { ++bus._delivering; }
        ~Depth() {
            if (--bus._delivering == 0)
                bus._retired.clear();
        }
    } depth(*this);
    // While the version holds, nothing was added to or removed from this list, so its storage
    // and length are those read here.
    const std::uint64_t version = list.version;
    const ActualPointerToMethod* entries = list.entries.data();
    const ActualPointerToMethod* end = entries + list.entries.size();
    for (const ActualPointerToMethod* e = entries; e != end;) {
        e += e->CallRun(end, data, &list.version);
        // Must come before `e` is used again, since a changed list may have moved its storage. It
        // also runs after the last step, so a change made there throws too.
        if (list.version != version)
            throw SignalListChangedError("the subscriber list of " + NameOf(key) +
                                         " changed during its delivery; the rest of it was skipped");
    }
}

SignalBus& SignalBus::Sub(std::type_index type, const void* obj, void* self, const engine::Object* object,
                          const MethodHandle& info) {
    List& list = GetList(KeyOf(type));
    list.entries.emplace_back(obj, self, object, info);
    const std::size_t n = list.entries.size();
    // The pointer to the previous entry is taken after the append, because emplace_back may have
    // moved the whole array.
    list.entries.back().SetSharesPrevious(n > 1 ? &list.entries[n - 2] : nullptr);
    ++list.version;
    return *this;
}

SignalBus& SignalBus::UnSub(std::type_index type, const void* obj, const MethodHandle& info) {
    List& list = GetList(KeyOf(type));
    std::size_t w = 0;
    // Compacts in place: removing A from A, B, A, C moves B to slot 0 and C to slot 1, then cuts
    // the list to 2.
    for (std::size_t r = 0; r < list.entries.size(); ++r) {
        if (list.entries[r].IsSame(obj, info))
            continue;
        if (w != r)
            list.entries[w] = list.entries[r];
        ++w;
    }
    if (w != list.entries.size()) {
        list.entries.resize(w);
        // Removal gives entries new neighbours, so each one's relation to its predecessor is set
        // again. Without a match the version stays, and a delivery in progress is not disturbed.
        for (std::size_t i = 0; i < w; ++i)
            list.entries[i].SetSharesPrevious(i > 0 ? &list.entries[i - 1] : nullptr);
        ++list.version;
    }
    return *this;
}

void SignalBus::Clear() {
    // Deliver holds a reference to its List, so during a delivery the lists move to `_retired`
    // instead of being destroyed. Their versions do not change, which lets the running loop finish
    // normally.
    if (_delivering > 0)
        for (auto& l : _dictionary)
            if (l)
                _retired.push_back(std::move(l));
    _dictionary.clear();
}

std::size_t SignalBus::Count(std::type_index type) const {
    const List* l = FindList(KeyOf(type));
    return l ? l->entries.size() : 0;
}

bool SignalBus::HasList(std::type_index type) const {
    return FindList(KeyOf(type)) != nullptr;
}
