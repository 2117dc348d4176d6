/*
 * Turns JSON text into trees of game objects for scenes and pre-built objects, and writes a tree
 * back to JSON. Loading runs in fixed stages: read and parse the text, count the objects it would
 * make, build the objects and components while noting ids, and only then read field values, so a
 * reference may point forward in the file. Scene roots are then added to the scene and activated,
 * while a pre-built object is returned detached. Problems are logged with their JSON path and
 * collected, and many of them skip one part while the rest still loads.
 */
#include "engine/core/SceneLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "engine/core/Assets.h"
#include "engine/core/Cloner.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneSource.h"
#include "engine/core/World.h"

namespace engine {

// Reads a whole regular file into out. On failure it returns false, leaves out as it was and, if
// why is not null, stores the reason there. An empty file succeeds with an empty text.
bool ReadTextFile(const std::string& path, std::string& out, std::string* why) {
    auto fail = [why](std::string reason) {
        if (why)
            *why = std::move(reason);
        return false;
    };
    // Non-blocking, so that opening a FIFO returns at once; it is then refused as no regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(std::strerror(errno));
    // Closes the descriptor on every return below, including the error ones. It is created only
    // after open has succeeded, so it never holds -1.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(std::strerror(errno));
    // Opening a directory read-only succeeds, so directories are turned away here as well as FIFOs
    // and devices.
    if (!S_ISREG(st.st_mode))
        return fail("not a regular file");
    if (st.st_size > static_cast<off_t>(kMaxDataFileBytes))
        return fail("larger than " + std::to_string(kMaxDataFileBytes >> 20) + " MiB");
    std::string text;
    // The reported size is only a first guess. The loop below reads until read returns 0, and got
    // counts the bytes that are really there.
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // The file may grow while it is read: read at most one byte past the limit to notice.
    for (;;) {
        // The buffer is full, but only a read of 0 bytes proves the end, so it must grow first: a
        // read into zero free bytes would also return 0 and look like the end. A 10-byte file
        // fills its 10 bytes, grows to 4096, reads 0 and is cut back to 10. Doubling stops at one
        // byte past the limit, and filling that byte shows the file is too large.
        if (got == text.size()) {
            if (text.size() > kMaxDataFileBytes)
                return fail("larger than " + std::to_string(kMaxDataFileBytes >> 20) + " MiB");
            text.resize(std::min(kMaxDataFileBytes + 1, std::max<std::size_t>(4096, text.size() * 2)));
        }
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0) {
            // A signal interrupted the read before any data arrived; got is unchanged, so the same
            // read is simply tried again.
            if (errno == EINTR)
                continue;
            return fail(std::strerror(errno));
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    out = std::move(text);
    return true;
}

namespace {
/// The deepest nesting of arrays and objects in JSON text, counted without parsing, stopping as
/// soon as it passes `limit`.
int NestingDepth(const std::string& text, int limit) {
    // Brackets inside strings must not count, so the scan tracks whether it is in a string and
    // steps over the character after a backslash, which keeps an escaped quote from ending it. The
    // text [{"a":"]"}] gives 2. Unbalanced brackets are not reported here; that is left to the
    // parser.
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}
}  // namespace

// Parses text into out. On failure it returns false with one error in ctx, and out keeps its old
// value because it is assigned only after a complete parse. The depth check comes first so that a
// text nested too deeply never reaches the parser.
bool ParseJson(const std::string& text, Json& out, ReadContext& ctx) {
    if (NestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
        ctx.Error("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels of arrays and objects");
        return false;
    }
    try {
        out = Json::parse(text);
        return true;
    } catch (const Json::parse_error& e) {
        ctx.Error(std::string("malformed JSON: ") + e.what());
    } catch (const Json::out_of_range& e) {
        // A number beyond the range of a double (1e400).
        ctx.Error(std::string("number out of range: ") + e.what());
    } catch (const Json::exception& e) {
        // The general exception type has to be caught last, or it would take the more specific
        // ones above.
        ctx.Error(std::string("malformed JSON: ") + e.what());
    }
    return false;
}

namespace {
// The key under which an id is stored and looked up. A number becomes its JSON text, so 7 and "7"
// give the same key: either form can refer to the other, and using both in one file counts as a
// duplicate.
std::string IdKey(const Json& id) {
    return id.is_string() ? id.get<std::string>() : id.dump();
}
}  // namespace

// The JSON path of what is being read lives in the context as a stack of segments, pushed and
// popped around each step; it is joined into a text only for an error.
namespace {
/// Reads a data file of the asset folder; false with the reason when it cannot.
bool ReadAssetFile(Assets& assets, const std::string& path, std::string& text, std::string& why) {
    const std::string full = assets.Resolve(path);
    if (full.empty()) {
        why = "not a path inside the asset folder";
        return false;
    }
    return ReadTextFile(full, text, &why);
}

// Adds two counts but stops at kMaxTemplateObjects + 1, which stands for "too many". Nested
// pre-built objects multiply, and without the cap a sum could wrap round to a small number and
// pass the limit checks.
std::size_t AddCapped(std::size_t a, std::size_t b) {
    return a > kMaxTemplateObjects || b > kMaxTemplateObjects ? kMaxTemplateObjects + 1
                                                              : std::min(a + b, kMaxTemplateObjects + 1);
}

}  // namespace

/// How many objects a file's object data would make, read from the data alone (nothing is built).
/// Unreadable parts count as one object: the build reports them.
std::size_t SceneLoader::CountObjects(Assets& assets, const Json& j, int depth) {
    if (!j.is_object())
        return 0;
    // One for the object itself, or the whole tree of the pre-built object it places. Children
    // listed next to "prefab" come on top: a pre-built object of 5 with two plain children counts
    // 7. Only a step into another file raises depth.
    std::size_t n = 1;
    if (auto p = j.find("prefab"); p != j.end() && p->is_string())
        n = CountPrefabObjects(assets, p->get<std::string>(), depth + 1);
    if (auto c = j.find("children"); c != j.end() && c->is_array())
        for (const Json& child : *c)
            n = AddCapped(n, CountObjects(assets, child, depth));
    return n;
}

std::size_t SceneLoader::CountPrefabObjects(Assets& assets, const std::string& path, int depth) {
    // Counts are kept by path in the Assets object, so a file placed many times is read and
    // counted only once. The depth cut-off below returns without storing anything, so a later call
    // from a shallower place can still count the file.
    if (auto it = assets.objectCounts_.find(path); it != assets.objectCounts_.end())
        return it->second;
    if (depth > static_cast<int>(Assets::kMaxPrefabNesting))
        return 1;  // a cycle or a nesting too deep: the build refuses it with its own error
    // Counted once per file: a file met again inside itself (a cycle, which the build refuses)
    // reads as this placeholder instead of recursing.
    assets.objectCounts_[path] = 1;
    std::string text, why;
    Json doc;
    std::size_t n = 1;
    if (ReadAssetFile(assets, path, text, why)) {
        try {
            doc = Json::parse(text);
        } catch (const std::exception&) {
            doc = nullptr;
        }
        // A file that cannot be read or parsed, or has no usable root, keeps the count of 1.
        // CountObjects gives 0 for a root that is no object, hence the lower bound.
        if (doc.is_object() && doc.contains("root"))
            n = std::max<std::size_t>(1, CountObjects(assets, doc["root"], depth));
    }
    assets.objectCounts_[path] = n;
    return n;
}

// The state of loading one file. Build creates the objects and fills ids and pending; ReadFields
// then works through pending, and Resolve answers references from ids. It hands itself to the
// context as the RefResolver, through which field values can look up references.
struct SceneLoader::Impl : RefResolver {
    Impl(Assets& a, std::string f) : assets(a), file(f), ctx(f, &a, this) {}

    Assets& assets;
    std::string file;
    ReadContext ctx;
    // Non-owning pointers into the trees being built, each to a GameObject or a Component;
    // Resolve's casts rely on there being no third kind. When the loaders drop a tree for passing
    // the object limit they also skip ReadFields, so these pointers are not used after that.
    std::unordered_map<std::string, Object*> ids;
    // A component whose field values wait until the whole file is built. The fields pointer leads
    // into the parsed document, which must stay alive and unchanged until ReadFields has run. The
    // path is saved as text because the segments on the context's stack are gone by then.
    struct PendingFields {
        Component* component;
        const Json* fields;
        std::string path;
    };
    std::vector<PendingFields> pending;
    // The root of the pre-built object being loaded, set just before its fields are read. It stays
    // null for scenes.
    GameObject* selfRoot = nullptr;
    // Objects this file has made so far, templates' clones included: checked before each object is
    // made, so that a file cannot multiply pre-built objects into more than memory holds.
    std::size_t objects = 0;
    bool overBudget = false;
    bool buildingTemplate = false;

    /// Reserves room for `count` more objects; false (with one error for the file) past the limit.
    bool Reserve(std::size_t count) {
        // objects never passes kMaxObjectsPerFile, so the subtraction cannot wrap, while adding a
        // huge count could. With room for 10 objects a template of 11 does not fit, and from then
        // on even a single object is refused, because overBudget stays set.
        const bool fits =
            count <= kMaxObjectsPerFile - objects &&
            (!buildingTemplate || assets.TemplateObjects() + objects + count <= kMaxTemplateObjects);
        if (!overBudget && fits) {
            objects += count;
            return true;
        }
        if (!overBudget)
            ctx.Error(buildingTemplate && count <= kMaxObjectsPerFile - objects
                          ? "the pre-built objects loaded would hold more than " +
                                std::to_string(kMaxTemplateObjects) + " objects in all"
                          : "this file would make more than " + std::to_string(kMaxObjectsPerFile) +
                                " objects (pre-built objects placed inside each other multiply)");
        overBudget = true;
        return false;
    }

    /// An error at a segment below the current path ("" for the current path itself).
    void ErrorAt(const char* segment, const std::string& reason) {
        if (!*segment) {
            ctx.Error(reason);
            return;
        }
        ReadContext::Scope s(ctx, segment);
        ctx.Error(reason);
    }

    void AddId(const Json& j, Object* o) {
        if (!j.contains("id"))
            return;
        const Json& id = j["id"];
        if (!id.is_string() && !id.is_number_integer()) {
            ErrorAt("id", "an id is a text or a whole number");
            return;
        }
        // The first owner of an id keeps it. A second use is reported, and references go on
        // leading to the first. Inside a placed pre-built object only its root and the components
        // named by overrides can get an id of this file; other objects in it are reached with
        // "path".
        auto [it, fresh] = ids.emplace(IdKey(id), o);
        if (!fresh)
            ErrorAt("id", "id " + id.dump() + " is used twice in this file");
    }

    void ReadTransform(const Json& j, GameObject& go) {
        Transform& t = *go.GetTransform();
        // Keys that are missing or unreadable leave the current value alone, so an instance of a
        // pre-built object keeps the template's placement for them. The fields are written
        // directly, hence the MarkDirty at the end.
        Vector3 p, sc;
        Quaternion q;
        if (Opt(j, "position", p))
            t.localPosition_ = p;
        if (Opt(j, "rotation", q))
            t.localRotation_ = q;
        if (Opt(j, "scale", sc))
            t.localScale_ = sc;
        t.MarkDirty();
    }

    template <class T>
    bool Opt(const Json& j, const char* key, T& out) {
        // False means that the key is missing or that its value could not be read. Callers keep
        // their default in both cases; only the second leaves an error.
        if (!j.contains(key))
            return false;
        ReadContext::Scope s(ctx, key);
        return ValueTraits<T>::Read(j[key], out, ctx);
    }

    /// Each element of an array member, read with its index on the path.
    template <class F>
    void EachOf(const Json& j, const char* key, F&& f) {
        // A missing array is the same as an empty one and no error. One bad element does not stop
        // the ones after it.
        if (!j.contains(key))
            return;
        ReadContext::Scope s(ctx, key);
        const Json& a = j[key];
        if (!a.is_array()) {
            ctx.Error("expected an array");
            return;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            ReadContext::Scope e(ctx, i);
            f(a[i]);
        }
    }

    // Builds one object with its components and children and returns it detached, or null when
    // nothing could be made. It returns null only before an object exists, so anything entered in
    // ids belongs to a tree that is handed back. Field values are not set yet; they wait in
    // pending.
    std::unique_ptr<GameObject> Build(const Json& j) {
        if (!j.is_object()) {
            ctx.Error("expected an object");
            return nullptr;
        }
        std::unique_ptr<GameObject> go;
        if (j.contains("prefab")) {
            const Json& p = j["prefab"];
            if (!p.is_string()) {
                ErrorAt("prefab", "expected the path of a pre-built object file");
                return nullptr;
            }
            std::string error;
            GameObject* tmpl = assets.GetPrefab(p.get<std::string>(), error);
            if (!error.empty())
                ErrorAt("prefab", error);  // a damaged template still places
            if (!tmpl)
                return nullptr;
            // Room for the whole template is reserved before cloning, so a refused instance costs
            // no memory.
            if (!Reserve(Assets::ObjectCount(*tmpl)))
                return nullptr;
            Cloner cloner;
            go = cloner.CloneDetached(*tmpl);
        } else {
            if (!Reserve(1))
                return nullptr;
            go.reset(new GameObject("GameObject"));
        }
        // Children drop this flag as they are linked below; for a root the loaders clear it once
        // fields are read and, in a scene, once it has been added.
        go->building_ = true;
        AddId(j, go.get());
        std::string name;
        if (Opt(j, "name", name))
            go->name_ = name;
        bool active = true;
        // The comma keeps both actions under the if without braces: activity is touched only when
        // the value was really set. The same form is used in Override.
        if (Opt(j, "active", active))
            go->activeSelf_ = active, go->TouchActivity();
        int layer = 0;
        if (Opt(j, "layer", layer))
            go->layer_ = layer;
        ReadTransform(j, *go);

        // Overrides run before this file's own children are attached, so an override path finds
        // only objects that came with the template. Moving children up would let overrides reach
        // them too.
        EachOf(j, "components", [&](const Json& c) { BuildComponent(c, *go); });
        EachOf(j, "overrides", [&](const Json& o) { Override(o, *go); });
        EachOf(j, "children", [&](const Json& c) {
            auto child = Build(c);
            if (!child)
                return;
            child->building_ = false;
            child->LinkParent(go.get());
            go->children_.push_back(std::move(child));
        });
        return go;
    }

    void BuildComponent(const Json& j, GameObject& go) {
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
            ctx.Error("a component needs a \"type\" text");
            return;
        }
        std::string typeName = j["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::FindFromData(typeName);
        if (!type) {
            ErrorAt("type", "unknown type '" + typeName + "'");
            return;
        }
        if (!type->isComponent || !type->factory) {
            ErrorAt("type", "type '" + typeName + "' cannot be placed on an object");
            return;
        }
        if (type == &TypeOf<Transform>()) {
            ErrorAt("type", "every object has its Transform; set position, rotation and scale on the object");
            return;
        }
        // The type and the owning object are set before the component joins the list. The raw
        // pointer stays valid after the move, since moving a unique_ptr does not move what it
        // points to.
        auto c = type->factory();
        Component* raw = c.get();
        raw->type_ = type;
        raw->BindObject(&go);
        bool enabled = true;
        if (Opt(j, "enabled", enabled))
            raw->enabled_ = enabled;
        go.components_.push_back(std::move(c));
        AddId(j, raw);
        if (j.contains("fields"))
            pending.push_back({raw, &j["fields"], ctx.Path() + "/fields"});
    }

    // Changes a part of a placed pre-built object. "path" picks the object, empty meaning the root
    // itself, then "type" and "index" pick the component, index 0 being the first of that type.
    // "active" works without a type. Only the listed fields are written later; the others keep the
    // values cloned from the template.
    void Override(const Json& j, GameObject& root) {
        if (!j.is_object()) {
            ctx.Error("expected an object");
            return;
        }
        std::string childPath;
        Opt(j, "path", childPath);
        Transform* t = childPath.empty() ? root.GetTransform() : root.GetTransform()->Find(childPath);
        if (!t) {
            ErrorAt("path", "no object '" + childPath + "' in the pre-built object");
            return;
        }
        GameObject& target = *t->GetGameObject();
        bool active = true;
        if (Opt(j, "active", active))
            target.activeSelf_ = active, target.TouchActivity();
        if (!j.contains("type")) {
            if (j.contains("fields"))
                ctx.Error("an override of fields needs the component \"type\"");
            return;
        }
        std::string typeName;
        if (!Opt(j, "type", typeName))
            return;
        const TypeInfo* type = TypeRegistry::FindFromData(typeName);
        if (!type) {
            ErrorAt("type", "unknown type '" + typeName + "'");
            return;
        }
        int index = 0;
        Opt(j, "index", index);
        auto comps = target.GetComponents(*type);
        if (index < 0 || index >= static_cast<int>(comps.size())) {
            ErrorAt("type",
                    "'" + target.GetName() + "' has no component " + typeName + " #" + std::to_string(index));
            return;
        }
        Component* c = comps[index];
        bool enabled = true;
        if (Opt(j, "enabled", enabled)) {
            // Counts only a real change from disabled to enabled: true over a component that is
            // already enabled adds nothing.
            if (enabled && !c->enabled_)
                ++Component::enablings_;
            c->enabled_ = enabled;
        }
        // Gives a component inside the clone an id, so that references elsewhere in this file can
        // name it.
        AddId(j, c);
        if (j.contains("fields"))
            pending.push_back({c, &j["fields"], ctx.Path() + "/fields"});
    }

    void ReadFields() {
        for (auto& p : pending) {
            // The saved path is complete and begins with a slash, so it goes on the stack as a
            // single segment. The stack must be empty at this point, or its segments would be put
            // in front a second time.
            ReadContext::Scope at(ctx, p.path);
            if (!p.fields->is_object()) {
                ctx.Error("expected an object of field values");
                continue;
            }
            const TypeInfo& type = p.component->GetType();
            for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
                ReadContext::Scope s(ctx, it.key());
                const FieldInfo* f = type.FindField(it.key());
                if (!f) {
                    ctx.Error("unknown field '" + it.key() + "' of type " + type.DisplayName());
                    continue;
                }
                // The same editorSet test is used when writing, so a field kept out of saved data
                // cannot be set from data either. A refused or unknown field is skipped and the
                // remaining ones are still read.
                if (!f->editorSet || !f->read) {
                    ctx.Error("field '" + it.key() + "' is not set from scene data");
                    continue;
                }
                // The field may be declared by a base type. Its reader works on the part of the
                // component that belongs to the declaring type, so the pointer is converted
                // through that owner and not through the component's own type.
                f->read(f->owner->fromComponent(p.component), it.value(), ctx);
            }
        }
        pending.clear();
    }

    // Turns a reference into the object or component a field wants, or returns null with the
    // reason in error. It first finds the starting point by id or pre-built file, then follows
    // "path" if given, then fits the result to the wanted type. If both "ref" and "prefab" are
    // present, "ref" decides.
    Object* Resolve(const Json& value, const TypeInfo& wanted, std::string& error) override {
        GameObject* go = nullptr;
        Object* found = nullptr;
        if (value.is_object() && value.contains("ref")) {
            auto it = ids.find(IdKey(value["ref"]));
            if (it == ids.end()) {
                error = "no object or component with id " + value["ref"].dump() + " in this file";
                return nullptr;
            }
            found = it->second;
        } else if (value.is_object() && value.contains("prefab") && value["prefab"].is_string()) {
            const std::string prefab = value["prefab"].get<std::string>();
            // A template referring to its own file gets the tree now being loaded instead of
            // asking Assets for it again. The test compares the path texts, so both must be
            // spelled alike.
            found = (selfRoot && prefab == file) ? selfRoot : assets.GetPrefab(prefab, error);
            if (!found)
                return nullptr;
        } else {
            error = "expected a reference: {\"ref\": id} or {\"prefab\": path}";
            return nullptr;
        }
        if (value.contains("path")) {
            if (!value["path"].is_string()) {
                error = "\"path\" of a reference is a text";
                return nullptr;
            }
            // A path may also start from a component and is then followed from its object. The
            // result is always an object, so an id of a component combined with a path ends in the
            // lookup by type below.
            GameObject* base = dynamic_cast<GameObject*>(found);
            if (!base)
                base = static_cast<Component*>(found)->GetGameObject();
            Transform* t = base->GetTransform()->Find(value["path"].get<std::string>());
            if (!t) {
                error =
                    "no object '" + value["path"].get<std::string>() + "' under '" + base->GetName() + "'";
                return nullptr;
            }
            found = t->GetGameObject();
        }
        go = dynamic_cast<GameObject*>(found);
        if (&wanted == &TypeOf<GameObject>()) {
            if (go)
                return go;
            return static_cast<Component*>(found)->GetGameObject();
        }
        // A reference to a component must match the wanted type itself; its neighbours are not
        // searched. If id 4 is an A and the field wants a B, this is an error even when the same
        // object has a B. A reference to the object would find that B.
        if (!go) {
            auto* c = static_cast<Component*>(found);
            if (c->GetType().IsA(&wanted))
                return c;
            error = "the component of this id is a " + c->GetType().DisplayName() + ", not a " +
                    wanted.DisplayName();
            return nullptr;
        }
        if (Component* c = go->GetComponent(wanted))
            return c;
        error = "object '" + go->GetName() + "' has no component of type " + wanted.DisplayName();
        return nullptr;
    }
};

void ReadContext::Error(const std::string& reason) {
    std::string line = file_ + ": " + (path_.empty() ? std::string("/") : Path()) + ": " + reason;
    Log::Error(line);
    errors_.push_back(std::move(line));
}

std::string ReadContext::Path() const {
    std::string p;
    // Segments that already begin with a slash are appended as they are, which lets ReadFields
    // push a whole saved path: "/root/components/0/fields" followed by "speed" gives
    // "/root/components/0/fields/speed".
    for (auto& s : path_) {
        if (s.empty())
            continue;
        if (s.front() != '/')
            p += '/';
        p += s;
    }
    return p.empty() ? "/" : p;
}

bool SceneLoader::LoadScene(const std::string& path, Scene& scene) {
    std::string text, why;
    if (IsGeneratedSceneEntry(path)) {
        if (!BuildGeneratedScene(path, text, why)) {
            std::string line = path + ": /: cannot build the scene: " + why;
            Log::Error(line);
            errors_.push_back(line);
            return false;
        }
        return LoadSceneText(text, path, scene);
    }
    if (!ReadAssetFile(assets_, path, text, why)) {
        std::string line = path + ": /: cannot read the file: " + why;
        Log::Error(line);
        errors_.push_back(line);
        return false;
    }
    return LoadSceneText(text, path, scene);
}

// False means that there were errors, not that the scene is empty: roots that could be built are
// still added and activated. Only a text that cannot be used as a whole, or one past the object
// limit, adds nothing.
bool SceneLoader::LoadSceneText(const std::string& text, const std::string& file, Scene& scene) {
    Impl impl(assets_, file);
    Json doc;
    std::vector<std::unique_ptr<GameObject>> roots;
    if (ParseJson(text, doc, impl.ctx)) {
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
            impl.ctx.Error("a scene file is an object with an \"objects\" array");
        } else if (std::size_t n =
                       [&] {
                           std::size_t total = 0;
                           for (const Json& o : doc["objects"])
                               total = AddCapped(total, CountObjects(assets_, o, 0));
                           return total;
                       }();
                   n > kMaxObjectsPerFile) {
            // Refused from the count alone, before any object is built. Reserve checks again
            // during the build, because the count takes unreadable parts as one object.
            impl.ctx.Error("this scene would make more than " + std::to_string(kMaxObjectsPerFile) +
                           " objects (pre-built objects placed inside each other multiply)");
        } else {
            impl.EachOf(doc, "objects", [&](const Json& o) {
                if (auto go = impl.Build(o))
                    roots.push_back(std::move(go));
            });
            // A scene cut off at the object limit would play as a broken level: none of it runs.
            if (impl.overBudget)
                roots.clear();
            else
                impl.ReadFields();
        }
    }
    // All roots join the scene before the first is activated, so code run by activation finds the
    // others in place. They are held as Ref and tested before each use, so a root that is gone by
    // then is skipped. Without a current World nothing is activated.
    std::vector<Ref<GameObject>> added;
    for (auto& r : roots) {
        GameObject* raw = r.get();
        scene.AddRoot(std::move(r));
        raw->SetSceneRecursive(&scene);
        added.emplace_back(raw);
    }
    for (auto& r : added)
        if (r) {
            r->building_ = false;
            r->TouchActivity();
        }
    if (World* w = World::Current())
        for (auto& r : added)
            if (r)
                w->ActivateTree(*r);
    errors_ = impl.ctx.Errors();
    return errors_.empty();
}

// Loads a template and gives it to the caller, in no scene and not activated. Null means the file
// could not be used or was too large. A root with damaged parts is still returned, with its errors
// listed, so callers must look at both.
std::unique_ptr<GameObject> SceneLoader::LoadPrefab(const std::string& path) {
    Impl impl(assets_, path);
    impl.buildingTemplate = true;
    std::string text, why;
    if (!ReadAssetFile(assets_, path, text, why)) {
        impl.ctx.Error("cannot read the file: " + why);
        errors_ = impl.ctx.Errors();
        return nullptr;
    }
    Json doc;
    if (!ParseJson(text, doc, impl.ctx)) {
        errors_ = impl.ctx.Errors();
        return nullptr;
    }
    if (!doc.is_object() || !doc.contains("root")) {
        impl.ctx.Error("a pre-built object file is an object with a \"root\" object");
        errors_ = impl.ctx.Errors();
        return nullptr;
    }
    // The count is checked against the limit for one file and against the total of all loaded
    // templates. Reserve asks for that total afresh while building.
    const std::size_t count = CountObjects(assets_, doc["root"], 0);
    if (count > kMaxObjectsPerFile || assets_.TemplateObjects() + count > kMaxTemplateObjects) {
        impl.ctx.Error(count > kMaxObjectsPerFile
                           ? "this pre-built object would make more than " +
                                 std::to_string(kMaxObjectsPerFile) +
                                 " objects (pre-built objects placed inside each other multiply)"
                           : "the pre-built objects loaded would hold more than " +
                                 std::to_string(kMaxTemplateObjects) + " objects in all");
        errors_ = impl.ctx.Errors();
        return nullptr;
    }
    std::unique_ptr<GameObject> root;
    {
        // The segment must be popped before ReadFields runs, since the saved paths already contain
        // it; otherwise errors would show /root/root/components.
        ReadContext::Scope s(impl.ctx, "root");
        root = impl.Build(doc["root"]);
    }
    // A tree cut short at the limit is dropped whole, and its pending fields are never read.
    if (impl.overBudget)
        root.reset();
    if (root) {
        // A template's own fields may refer to the template itself.
        impl.selfRoot = root.get();
        impl.ReadFields();
        root->building_ = false;
        root->TouchActivity();
    }
    errors_ = impl.ctx.Errors();
    return root;
}

// Reads the ordered list of scene paths. Failures up to the shape check leave out untouched; after
// that it is cleared, and a bad entry returns false with the entries before it already in out.
bool SceneLoader::ReadSceneList(Assets& assets, std::vector<std::string>& out) {
    const std::string file = "scenes.json";
    ReadContext ctx(file, &assets, nullptr);
    std::string text, why;
    if (!ReadAssetFile(assets, file, text, why)) {
        ctx.Error("cannot read the scene list: " + why);
        return false;
    }
    Json doc;
    if (!ParseJson(text, doc, ctx))
        return false;
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        ctx.Error("the scene list is an object with a \"scenes\" array of scene files");
        return false;
    }
    out.clear();
    for (std::size_t i = 0; i < doc["scenes"].size(); ++i) {
        const Json& s = doc["scenes"][i];
        if (!s.is_string()) {
            ReadContext::Scope sc(ctx, "/scenes/" + std::to_string(i));
            ctx.Error("expected the path of a scene file");
            return false;
        }
        out.push_back(s.get<std::string>());
    }
    return true;
}

namespace {
// Numbers the object, then its components, then its children depth first. Starting from 1, a root
// with two components takes 1 to 3 and its first child takes 4. This pass must finish before
// WriteObject starts, because a field may refer to an object that is written later.
void AssignIds(const GameObject& go, WriteContext& ctx, long long& next) {
    ctx.SetId(&go, next++);
    for (auto& c : go.Components())
        ctx.SetId(c.get(), next++);
    for (auto& ch : go.Children())
        AssignIds(*ch, ctx, next);
}

// Writes the form that Build reads. No "prefab" key is written, so an instance of a pre-built
// object comes out as plain objects with all its parts spelled out.
Json WriteObject(const GameObject& go, WriteContext& ctx) {
    Json j;
    j["id"] = ctx.IdOf(&go);
    j["name"] = go.GetName();
    j["active"] = go.ActiveSelf();
    j["layer"] = go.GetLayer();
    Transform* t = go.GetTransform();
    Vector3 p = t->GetLocalPosition(), s = t->GetLocalScale();
    Quaternion q = t->GetLocalRotation();
    j["position"] = {p.x, p.y, p.z};
    j["rotation"] = {q.x, q.y, q.z, q.w};
    j["scale"] = {s.x, s.y, s.z};
    Json comps = Json::array();
    for (auto& c : go.Components()) {
        // The Transform is written as position, rotation and scale of the object; BuildComponent
        // would refuse it in the component list.
        if (c.get() == t)
            continue;
        Json cj;
        cj["type"] = c->GetType().DisplayName();
        cj["id"] = ctx.IdOf(c.get());
        cj["enabled"] = c->IsEnabled();
        Json fields = Json::object();
        // Walks from the component's own type up through its bases. If a base has a field of the
        // same name, the more derived one was written first and is kept.
        for (const TypeInfo* ti = &c->GetType(); ti; ti = ti->base) {
            if (!ti->fromComponentConst)
                continue;
            const void* self = ti->fromComponentConst(c.get());
            for (const FieldInfo& f : ti->fields) {
                if (!f.editorSet || !f.write || fields.contains(f.name))
                    continue;
                Json v;
                f.write(self, v, ctx);
                fields[f.name] = std::move(v);
            }
        }
        cj["fields"] = std::move(fields);
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    Json children = Json::array();
    for (auto& ch : go.Children())
        children.push_back(WriteObject(*ch, ctx));
    j["children"] = std::move(children);
    return j;
}
}  // namespace

Json SceneLoader::WriteTree(const GameObject& root) {
    WriteContext ctx;
    if (World* w = World::Current()) {
        Assets* assets = &w->GetAssets();
        // Lets the writer recognise an object that is itself a loaded template and name it by its
        // file path; anything else gives an empty text. The pointer is captured by value because
        // the function is used after this block, when the local variable no longer exists.
        ctx.templatePath = [assets](const Object* o) {
            auto* go = dynamic_cast<const GameObject*>(o);
            return go ? assets->PrefabPath(go) : std::string();
        };
    }
    long long next = 1;
    AssignIds(root, ctx, next);
    // The result has the "root" member that LoadPrefab expects.
    Json doc;
    doc["root"] = WriteObject(root, ctx);
    return doc;
}

}  // namespace engine
