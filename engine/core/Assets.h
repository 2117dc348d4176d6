#pragma once
/// The asset store: pre-built object templates by path and shared assets (materials, animation
/// set-ups, ...) by name, all under one asset folder.
///
/// A pre-built object file is loaded once into a template: a tree of objects that belongs to no
/// scene, so its components never run their lifecycle. Instantiate clones a template (or any live
/// object) into the loaded scene.
///
/// Asset kinds are registered by the subsystem that owns them:
///     Assets::RegisterKind<Material>("materials", &Material::FromJson);
/// after which a field of type std::shared_ptr<Material> reads "Red" as assets/materials/Red.json,
/// or an inline object as an unnamed asset.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Serialization.h"

namespace engine {

class GameObject;

class Assets {
  public:
    explicit Assets(std::string root);
    ~Assets();

    const std::string& Root() const { return root_; }
    /// Full path of a file relative to the asset folder. Rejects absolute paths and paths that
    /// climb out of the asset folder (returns an empty text), so scene data cannot reach other
    /// files of the machine.
    std::string Resolve(const std::string& relative) const;

    /// The template of a pre-built object file, loaded on first use; nullptr with `error` set when
    /// it cannot be loaded (errors name the file, the JSON path and the reason). A template loaded
    /// with damage is returned with `error` set to its first error, on every call.
    GameObject* GetPrefab(const std::string& path, std::string& error);
    /// How many objects a clone of this tree makes (the root and everything under it).
    static std::size_t ObjectCount(const GameObject& root);
    /// Objects held by all the templates loaded so far (see kMaxTemplateObjects).
    std::size_t TemplateObjects() const { return templateObjects_; }
    /// Path of a loaded template, empty if the object is not a template root.
    std::string PrefabPath(const GameObject* root) const;

    /// A kind of shared asset stored as JSON files in a folder of the asset folder.
    template <class A>
    using Loader = std::function<std::shared_ptr<A>(const Json& data, ReadContext& ctx)>;

    template <class A>
    static void RegisterKind(const std::string& folder, Loader<A> loader) {
        Kind k;
        k.folder = folder;
        k.load = [loader](const Json& data, ReadContext& ctx) -> std::shared_ptr<void> {
            return loader(data, ctx);
        };
        Kinds()[typeid(A)] = std::move(k);
    }

    /// An asset by name (a JSON text) or inline (a JSON object). nullptr with `error` set; an inline
    /// asset read with damage comes back with `error` set too (named ones: LoadProblems).
    template <class A>
    std::shared_ptr<A> Get(const Json& value, std::string& error) {
        return std::static_pointer_cast<A>(GetErased(typeid(A), value, error));
    }
    template <class A>
    std::shared_ptr<A> Get(const std::string& name) {
        std::string error;
        return Get<A>(Json(name), error);
    }
    /// Registers an asset made in code under a name (tests, generated assets).
    template <class A>
    void Put(const std::string& name, std::shared_ptr<A> asset) {
        Names()[asset.get()] = name;
        cache_[{typeid(A), name}] = std::move(asset);
    }
    /// The name an asset was loaded under, empty for inline ones.
    static std::string NameOf(const void* asset);
    /// What went wrong inside an asset that could still be loaded (a bad field of a material, say),
    /// or nullptr. Each scene reading the asset counts these among its load errors, so that a
    /// damaged asset fails a scripted run the same way a damaged scene does.
    const std::vector<std::string>* LoadProblems(const void* asset) const;

  private:
    friend class SceneLoader;
    struct Kind {
        std::string folder;
        std::function<std::shared_ptr<void>(const Json&, ReadContext&)> load;
    };
    struct KeyHash {
        std::size_t operator()(const std::pair<std::type_index, std::string>& k) const {
            return k.first.hash_code() ^ std::hash<std::string>()(k.second);
        }
    };
    static std::unordered_map<std::type_index, Kind>& Kinds();
    static std::unordered_map<const void*, std::string>& Names();
    std::shared_ptr<void> GetErased(std::type_index type, const Json& value, std::string& error);
    std::unordered_map<const void*, std::vector<std::string>> problems_;
    std::unordered_map<std::string, std::string> prefabProblems_;
    std::size_t templateObjects_ = 0;
    std::unordered_map<std::string, std::size_t>
        objectCounts_;  // objects a file would make, by path  // first error of a damaged template

    std::string root_;
    std::unordered_map<std::pair<std::type_index, std::string>, std::shared_ptr<void>, KeyHash> cache_;
    std::unordered_map<std::string, std::unique_ptr<GameObject>> prefabs_;
    std::vector<std::string> loadingPrefabs_;  // stack, to find cycles of pre-built objects
    /// Each nested template is a level of recursion in the loader: bounded like JSON depth.
    static constexpr std::size_t kMaxPrefabNesting = 32;
};

}  // namespace engine
