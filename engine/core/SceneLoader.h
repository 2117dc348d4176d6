#pragma once
/// Reads scene files, pre-built object files and the scene list (JSON; the format is described in
/// docs/scene-format.md), and writes object trees back to JSON.
///
/// Bad data never crashes: malformed JSON, an unknown type, an unknown or wrongly typed field, a
/// broken reference or a cycle of pre-built objects is an error line that names the file, the
/// JSON path and the reason. Loading goes on past an error where it can; the result says whether
/// any error occurred.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Serialization.h"

namespace engine {

class Assets;
class GameObject;
class Scene;

class SceneLoader {
  public:
    explicit SceneLoader(Assets& assets) : assets_(assets) {}

    /// Loads a scene file (relative to the asset folder) into an empty scene and runs the
    /// lifecycle of its objects (every Awake before any Start).
    bool LoadScene(const std::string& path, Scene& scene);
    /// Same from JSON text; `file` names it in errors.
    bool LoadSceneText(const std::string& text, const std::string& file, Scene& scene);

    /// Builds the template of a pre-built object file (used by Assets).
    std::unique_ptr<GameObject> LoadPrefab(const std::string& path);

    /// Reads scenes.json of the asset folder: {"scenes": ["scenes/First.json", ...]}.
    static bool ReadSceneList(Assets& assets, std::vector<std::string>& out);

    /// Writes an object tree in the file format (ids are given in tree order).
    static Json WriteTree(const GameObject& root);

    const std::vector<std::string>& Errors() const { return errors_; }

  private:
    struct Impl;
    Assets& assets_;
    std::vector<std::string> errors_;
};

/// Reads a whole file; false when it cannot be read.
bool ReadTextFile(const std::string& path, std::string& out);
/// Parses JSON text; false with a "malformed JSON" error (naming the place) recorded in ctx.
bool ParseJson(const std::string& text, Json& out, ReadContext& ctx);

}  // namespace engine
