#pragma once
/// Contexts that the field operations of the registry read with, write with and clone with.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Object;
struct TypeInfo;
class Assets;

using Json = nlohmann::json;

/// Resolves references of a file while it is read: objects and components by id, pre-built
/// objects by path. Implemented by the scene loader.
class RefResolver {
  public:
    virtual ~RefResolver() = default;
    /// The object or component that a reference value names, of the wanted type (a GameObject
    /// or a component type). nullptr with `error` set when it cannot be resolved.
    virtual Object* Resolve(const Json& value, const TypeInfo& wanted, std::string& error) = 0;
};

/// State of one read: the file, the JSON path being read and the errors met so far.
class ReadContext {
  public:
    ReadContext(std::string file, Assets* assets, RefResolver* resolver)
        : file_(std::move(file)), assets_(assets), resolver_(resolver) {}

    /// Records an error naming the file, the current JSON path and the reason.
    void Error(const std::string& reason);
    const std::vector<std::string>& Errors() const { return errors_; }
    bool Ok() const { return errors_.empty(); }
    const std::string& File() const { return file_; }
    Assets* GetAssets() const { return assets_; }
    RefResolver* Resolver() const { return resolver_; }

    /// JSON path like /objects/3/components/0/fields/_speed.
    std::string Path() const;
    void Push(std::string segment) { path_.push_back(std::move(segment)); }
    void Push(std::size_t index) { path_.push_back(std::to_string(index)); }
    void Pop() { path_.pop_back(); }

    struct Scope {
        Scope(ReadContext& c, std::string s) : ctx(c) { ctx.Push(std::move(s)); }
        Scope(ReadContext& c, std::size_t i) : ctx(c) { ctx.Push(i); }
        ~Scope() { ctx.Pop(); }
        ReadContext& ctx;
    };

  private:
    std::string file_;
    Assets* assets_;
    RefResolver* resolver_;
    std::vector<std::string> path_;
    std::vector<std::string> errors_;
};

/// State of one write: the ids given to the objects and components written.
class WriteContext {
  public:
    /// Id of an object inside the written tree, or -1 when it lies outside.
    long long IdOf(const Object* o) const {
        auto it = ids_.find(o);
        return it == ids_.end() ? -1 : it->second;
    }
    void SetId(const Object* o, long long id) { ids_[o] = id; }
    /// Name of an asset (path of a pre-built template), empty if unknown.
    std::function<std::string(const Object*)> templatePath;

  private:
    std::unordered_map<const Object*, long long> ids_;
};

/// Map from the objects of an original tree to those of its clone.
class CloneMap {
  public:
    void Add(const Object* from, Object* to) { map_[from] = to; }
    /// The clone of an object of the original tree, or nullptr when it lies outside the tree.
    Object* Lookup(const Object* from) const {
        auto it = map_.find(from);
        return it == map_.end() ? nullptr : it->second;
    }
    /// The clone when the object lies inside the tree, otherwise the object itself.
    template <class T>
    T* Remap(T* from) const {
        if (!from)
            return nullptr;
        Object* o = Lookup(from);
        return o ? static_cast<T*>(o) : from;
    }

  private:
    std::unordered_map<const Object*, Object*> map_;
};

}  // namespace engine
