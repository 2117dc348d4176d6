#pragma once
/// Reads scene files, pre-built object files and the scene list (JSON; the format is described in
/// docs/scene-format.md), and writes object trees back to JSON.
///
/// Bad data never crashes: malformed JSON, an unknown type, an unknown or wrongly typed field, a
/// broken reference or a cycle of pre-built objects is an error line that names the file, the
/// JSON path and the reason. Loading goes on past an error where it can; the result says whether
/// any error occurred.
#include <cstddef>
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
    /// How many objects object data (or a pre-built object file) would make, read from the data
    /// alone before anything is built; saturates just past kMaxTemplateObjects.
    static std::size_t CountObjects(Assets& assets, const Json& j, int depth);
    static std::size_t CountPrefabObjects(Assets& assets, const std::string& path, int depth);
    Assets& assets_;
    std::vector<std::string> errors_;
};

/// Largest data file read (scenes, pre-built objects, assets, preferences): far above any real
/// level, small enough that a hostile file cannot exhaust memory.
inline constexpr std::size_t kMaxDataFileBytes = std::size_t{16} << 20;
/// Most objects one scene or pre-built object file may make, counting every object of the templates
/// it places: far above the largest level (under a thousand) and a 5,000-unit crowd (about 61 objects
/// a unit, 305,000 in all), small enough that templates placed inside each other cannot multiply
/// into more objects than memory holds. A file past it fails to load.
inline constexpr std::size_t kMaxObjectsPerFile = 500000;
/// Most objects all the loaded templates together may hold (the shipped ones hold a few hundred),
/// so that many files that each stay under kMaxObjectsPerFile cannot add up to the same flood.
inline constexpr std::size_t kMaxTemplateObjects = 1000000;
/// Deepest nesting of arrays and objects accepted in JSON data. Objects nest two levels per
/// child ("children" and the child), so scenes may be about a hundred objects deep.
inline constexpr int kMaxJsonDepth = 256;

/// Reads a whole regular file of at most kMaxDataFileBytes; false with the reason in `why`
/// otherwise (a device, a FIFO or a folder is refused without reading from it).
bool ReadTextFile(const std::string& path, std::string& out, std::string* why = nullptr);
/// Parses JSON text; false with an error (naming the place) recorded in ctx when the text is
/// malformed, nested deeper than kMaxJsonDepth or holds a number beyond the range of a double.
bool ParseJson(const std::string& text, Json& out, ReadContext& ctx);

}  // namespace engine
