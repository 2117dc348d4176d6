#pragma once
/// Scenes built on demand. A scene-list entry "kind:argument" (a kind is letters, digits and '-',
/// and no scene file path holds a ':') is not a file: the source registered for `kind` turns the
/// argument into the scene's JSON text when the scene is loaded. The game registers its level
/// generator this way; the engine knows nothing of what a kind means.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

/// Builds the scene text for an argument; false with the reason in `why` for an argument it cannot use.
using SceneSource = std::function<bool(std::string_view argument, std::string& text, std::string& why)>;

/// Registers (or replaces) the source of a kind. Meant for start-up, before any world loads scenes.
void RegisterSceneSource(const std::string& kind, SceneSource source);

/// True when the entry has the "kind:argument" form (whether or not the kind is registered).
bool IsGeneratedSceneEntry(std::string_view entry);

/// Splits a "kind:argument" entry; false for an entry without that form.
bool SplitSceneEntry(std::string_view entry, std::string_view& kind, std::string_view& argument);

/// Builds the scene text of a generated entry; false with the reason (an unknown kind, or the
/// source's own) in `why`.
bool BuildGeneratedScene(std::string_view entry, std::string& text, std::string& why);

}  // namespace engine
