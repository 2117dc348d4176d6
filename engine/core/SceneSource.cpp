/*
 * Turns "kind:argument" scene entries into scene text: the entry is split, its kind looked up in
 * one mutex-guarded table shared by the process, and the source found there called with the
 * argument.
 */
#include "engine/core/SceneSource.h"

#include <map>
#include <mutex>

namespace engine {
namespace {

struct Registry {
    std::mutex mutex;
    // The transparent comparator lets find() take a string_view without building a std::string.
    std::map<std::string, SceneSource, std::less<>> sources;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

bool IsKindChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

void RegisterSceneSource(const std::string& kind, SceneSource source) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.sources[kind] = std::move(source);
}

bool SplitSceneEntry(std::string_view entry, std::string_view& kind, std::string_view& argument) {
    const auto colon = entry.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!IsKindChar(entry[i]))
            return false;
    // The split is at the first colon, so "a:b:c" gives "a" and "b:c", and "a:" an empty argument.
    // Both views point into the entry's text.
    kind = entry.substr(0, colon);
    argument = entry.substr(colon + 1);
    return true;
}

bool IsGeneratedSceneEntry(std::string_view entry) {
    std::string_view kind, argument;
    return SplitSceneEntry(entry, kind, argument);
}

bool BuildGeneratedScene(std::string_view entry, std::string& text, std::string& why) {
    std::string_view kind, argument;
    if (!SplitSceneEntry(entry, kind, argument)) {
        why = "not a generated scene entry (kind:argument)";
        return false;
    }
    SceneSource source;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.sources.find(kind);
        if (it == r.sources.end()) {
            why = "no scene source of the kind '" + std::string(kind) + "'";
            return false;
        }
        // Copied so that the source runs after the lock is released: it can then register or build
        // other kinds without deadlocking on the non-recursive mutex.
        source = it->second;
    }
    return source(argument, text, why);
}

}  // namespace engine
