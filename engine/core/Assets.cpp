/*
 * Loads assets and pre-built object templates from files under one root folder and keeps them for
 * reuse. GetErased finds the loader registered for a C++ type and caches the result by type and
 * name, while GetPrefab passes the work to a SceneLoader and caches the root object by path. Both
 * check file paths through Resolve. A failed load returns null with a message in error; a damaged
 * but usable one returns the object and records its problems. The tables of kinds and names are
 * static, so all Assets objects share them.
 */
#include "engine/core/Assets.h"

#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"

namespace engine {

Assets::Assets(std::string root) : root_(std::move(root)) {}
Assets::~Assets() = default;

// Built on the first call, so static initialisers in other source files can register kinds
// whatever order they run in.
std::unordered_map<std::type_index, Assets::Kind>& Assets::Kinds() {
    static std::unordered_map<std::type_index, Kind> k;
    return k;
}
std::unordered_map<const void*, std::string>& Assets::Names() {
    static std::unordered_map<const void*, std::string> n;
    return n;
}

std::string Assets::NameOf(const void* asset) {
    auto it = Names().find(asset);
    return it == Names().end() ? std::string() : it->second;
}

// Returns the full path, or an empty string for each refusal, which callers must test before
// opening anything.
std::string Assets::Resolve(const std::string& relative) const {
    namespace fs = std::filesystem;
    fs::path p(relative);
    if (relative.empty() || p.is_absolute() || relative.find('\0') != std::string::npos)
        return {};
    for (auto& part : p)
        if (part == "..")
            return {};
    // The confinement holds for what the path really names: a link inside the folder that
    // points out of it is refused like "..". Parts that do not exist yet are taken as written.
    std::error_code ec;
    fs::path root = fs::weakly_canonical(fs::path(root_.empty() ? "." : root_), ec);
    if (ec)
        return {};
    // With the trailing slash the root would end in an empty part, which matches no file name, and
    // the comparison below would refuse every path.
    if (!root.has_filename())
        root = root.parent_path();  // "assets/" names the same folder as "assets"
    const fs::path full = fs::weakly_canonical(root / p, ec);
    if (ec)
        return {};
    // Compares whole parts, not text, so a link leading to "/game/assets2" does not pass as lying
    // inside "/game/assets".
    auto r = root.begin(), f = full.begin();
    for (; r != root.end(); ++r, ++f)
        if (f == full.end() || *f != *r)
            return {};
    if (f == full.end())
        return {};  // the folder itself is no file
    return full.string();
}

// The template stays owned by the cache and the caller gets a borrowed pointer. Failed loads are
// not cached, so the next request tries again.
GameObject* Assets::GetPrefab(const std::string& path, std::string& error) {
    auto it = prefabs_.find(path);
    if (it != prefabs_.end() && it->second) {
        // Every file that places or names a damaged template hears of it, not only the first.
        if (auto p = prefabProblems_.find(path); p != prefabProblems_.end())
            error = p->second;
        return it->second.get();
    }
    // loadingPrefabs_ is the stack of loads in progress; a path already on it has been reached
    // from its own loading. If a places b and b places a, the message shows "a -> b -> a".
    for (auto& loading : loadingPrefabs_)
        if (loading == path) {
            std::string chain;
            for (auto& l : loadingPrefabs_)
                chain += l + " -> ";
            error = "cycle of pre-built objects: " + chain + path;
            return nullptr;
        }
    if (loadingPrefabs_.size() >= kMaxPrefabNesting) {
        error = "pre-built objects nested more than " + std::to_string(kMaxPrefabNesting) + " deep";
        return nullptr;
    }
    if (Resolve(path).empty()) {
        error = "'" + path + "' is not a path inside the asset folder";
        return nullptr;
    }
    loadingPrefabs_.push_back(path);
    SceneLoader loader(*this);
    auto root = loader.LoadPrefab(path);
    // Popped before the result is tested, so a failed load leaves no entry that would later look
    // like a cycle.
    loadingPrefabs_.pop_back();
    if (!root) {
        error = "cannot load pre-built object '" + path + "'" +
                (loader.Errors().empty() ? "" : " (" + loader.Errors().front() + ")");
        return nullptr;
    }
    if (!loader.Errors().empty()) {
        error = loader.Errors().front();
        prefabProblems_[path] = error;
    }
    // The pointer and the count are taken first because the move into the cache empties root.
    GameObject* raw = root.get();
    templateObjects_ += ObjectCount(*raw);
    prefabs_[path] = std::move(root);
    return raw;
}

// Counts the root too: a root with two childless children gives 3.
std::size_t Assets::ObjectCount(const GameObject& root) {
    std::size_t n = 1;
    for (const auto& child : root.Children())
        n += ObjectCount(*child);
    return n;
}

// Searches by address among the cached roots; a child inside a template is not found and gives an
// empty string.
std::string Assets::PrefabPath(const GameObject* root) const {
    for (auto& [path, go] : prefabs_)
        if (go.get() == root)
            return path;
    return {};
}

std::shared_ptr<void> Assets::GetErased(std::type_index type, const Json& value, std::string& error) {
    auto kind = Kinds().find(type);
    if (kind == Kinds().end()) {
        error = std::string("no asset kind is registered for ") + type.name();
        return nullptr;
    }
    // An inline asset is read anew on each call and gets no cache entry or name, so NameOf has
    // nothing from here to return for it.
    if (value.is_object()) {
        ReadContext ctx("(inline asset)", this, nullptr);
        auto a = kind->second.load(value, ctx);
        if (!a)
            error = ctx.Errors().empty() ? "the inline asset cannot be read" : ctx.Errors().front();
        else if (!ctx.Errors().empty())
            error = ctx.Errors().front();  // loaded, but damaged: the caller counts it
        return a;
    }
    if (!value.is_string()) {
        error = "expected the name of an asset or an inline asset object";
        return nullptr;
    }
    std::string name = value.get<std::string>();
    // The type is part of the key, so assets of different kinds may share a name. A hit leaves
    // error untouched; LoadProblems still gives what the first load reported.
    auto cached = cache_.find({type, name});
    if (cached != cache_.end())
        return cached->second;
    std::string rel = kind->second.folder + "/" + name + ".json";
    std::string full = Resolve(rel);
    std::string text, why;
    // When Resolve refuses the path the file is not read and why stays empty, so the message then
    // names just the relative path.
    if (full.empty() || !ReadTextFile(full, text, &why)) {
        error = "no asset '" + name + "' (" + rel + (why.empty() ? "" : ": " + why) + ")";
        return nullptr;
    }
    ReadContext ctx(rel, this, nullptr);
    Json data;
    if (!ParseJson(text, data, ctx)) {
        error = ctx.Errors().front();
        return nullptr;
    }
    auto a = kind->second.load(data, ctx);
    if (!a) {
        error = ctx.Errors().empty() ? "asset '" + name + "' cannot be read" : ctx.Errors().front();
        return nullptr;
    }
    // Unlike the inline case, damage is not put into error here but kept under the asset's address
    // for LoadProblems.
    if (!ctx.Errors().empty())
        problems_[a.get()] = ctx.Errors();
    Names()[a.get()] = name;
    cache_[{type, name}] = a;
    return a;
}

// Null means that no problems were recorded, which also holds for inline assets; theirs go to the
// caller through error.
const std::vector<std::string>* Assets::LoadProblems(const void* asset) const {
    auto it = problems_.find(asset);
    return it == problems_.end() ? nullptr : &it->second;
}

}  // namespace engine
