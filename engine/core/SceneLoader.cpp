#include "engine/core/SceneLoader.h"

#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/core/Assets.h"
#include "engine/core/Cloner.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

bool ReadTextFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool ParseJson(const std::string& text, Json& out, ReadContext& ctx) {
    try {
        out = Json::parse(text);
        return true;
    } catch (const Json::parse_error& e) {
        ctx.Error(std::string("malformed JSON: ") + e.what());
        return false;
    }
}

namespace {
std::string IdKey(const Json& id) {
    return id.is_string() ? id.get<std::string>() : id.dump();
}
}  // namespace

struct SceneLoader::Impl : RefResolver {
    Impl(Assets& a, std::string f) : assets(a), file(f), ctx(f, &a, this) {}

    Assets& assets;
    std::string file;
    ReadContext ctx;
    std::unordered_map<std::string, Object*> ids;
    struct PendingFields {
        Component* component;
        const Json* fields;
        std::string path;
    };
    std::vector<PendingFields> pending;
    GameObject* selfRoot = nullptr;

    void ErrorAt(const std::string& path, const std::string& reason) {
        ReadContext::Scope s(ctx, path);
        ctx.Error(reason);
    }

    void AddId(const Json& j, Object* o, const std::string& path) {
        if (!j.contains("id"))
            return;
        const Json& id = j["id"];
        if (!id.is_string() && !id.is_number_integer()) {
            ErrorAt(path + "/id", "an id is a text or a whole number");
            return;
        }
        auto [it, fresh] = ids.emplace(IdKey(id), o);
        if (!fresh)
            ErrorAt(path + "/id", "id " + id.dump() + " is used twice in this file");
    }

    void ReadTransform(const Json& j, GameObject& go, const std::string& path) {
        Transform& t = *go.GetTransform();
        if (j.contains("position")) {
            ReadContext::Scope s(ctx, path + "/position");
            Vector3 p;
            if (ValueTraits<Vector3>::Read(j["position"], p, ctx))
                t.localPosition_ = p;
        }
        if (j.contains("rotation")) {
            ReadContext::Scope s(ctx, path + "/rotation");
            Quaternion q;
            if (ValueTraits<Quaternion>::Read(j["rotation"], q, ctx))
                t.localRotation_ = q;
        }
        if (j.contains("scale")) {
            ReadContext::Scope s(ctx, path + "/scale");
            Vector3 sc;
            if (ValueTraits<Vector3>::Read(j["scale"], sc, ctx))
                t.localScale_ = sc;
        }
        t.dirty_ = true;
    }

    template <class T>
    bool Opt(const Json& j, const char* key, T& out, const std::string& path) {
        if (!j.contains(key))
            return false;
        ReadContext::Scope s(ctx, path + "/" + key);
        return ValueTraits<T>::Read(j[key], out, ctx);
    }

    std::unique_ptr<GameObject> Build(const Json& j, const std::string& path) {
        if (!j.is_object()) {
            ErrorAt(path, "expected an object");
            return nullptr;
        }
        std::unique_ptr<GameObject> go;
        if (j.contains("prefab")) {
            const Json& p = j["prefab"];
            if (!p.is_string()) {
                ErrorAt(path + "/prefab", "expected the path of a pre-built object file");
                return nullptr;
            }
            std::string error;
            GameObject* tmpl = assets.GetPrefab(p.get<std::string>(), error);
            if (!error.empty())
                ErrorAt(path + "/prefab", error);  // a damaged template still places
            if (!tmpl)
                return nullptr;
            Cloner cloner;
            go = cloner.CloneDetached(*tmpl);
        } else {
            go.reset(new GameObject("GameObject"));
        }
        go->building_ = true;
        AddId(j, go.get(), path);
        std::string name;
        if (Opt(j, "name", name, path))
            go->name_ = name;
        bool active = true;
        if (Opt(j, "active", active, path))
            go->activeSelf_ = active, GameObject::TouchActivity();
        int layer = 0;
        if (Opt(j, "layer", layer, path))
            go->layer_ = layer;
        ReadTransform(j, *go, path);

        if (j.contains("components")) {
            const Json& comps = j["components"];
            if (!comps.is_array())
                ErrorAt(path + "/components", "expected an array");
            for (std::size_t i = 0; comps.is_array() && i < comps.size(); ++i)
                BuildComponent(comps[i], *go, path + "/components/" + std::to_string(i));
        }
        if (j.contains("overrides")) {
            const Json& ov = j["overrides"];
            if (!ov.is_array())
                ErrorAt(path + "/overrides", "expected an array");
            for (std::size_t i = 0; ov.is_array() && i < ov.size(); ++i)
                Override(ov[i], *go, path + "/overrides/" + std::to_string(i));
        }
        if (j.contains("children")) {
            const Json& ch = j["children"];
            if (!ch.is_array())
                ErrorAt(path + "/children", "expected an array");
            for (std::size_t i = 0; ch.is_array() && i < ch.size(); ++i) {
                auto child = Build(ch[i], path + "/children/" + std::to_string(i));
                if (!child)
                    continue;
                child->building_ = false;
                GameObject::TouchActivity();
                child->parent_ = go.get();
                go->children_.push_back(std::move(child));
            }
        }
        return go;
    }

    void BuildComponent(const Json& j, GameObject& go, const std::string& path) {
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
            ErrorAt(path, "a component needs a \"type\" text");
            return;
        }
        std::string typeName = j["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::FindFromData(typeName);
        if (!type) {
            ErrorAt(path + "/type", "unknown type '" + typeName + "'");
            return;
        }
        if (!type->isComponent || !type->factory) {
            ErrorAt(path + "/type", "type '" + typeName + "' cannot be placed on an object");
            return;
        }
        if (type == &TypeOf<Transform>()) {
            ErrorAt(path + "/type",
                    "every object has its Transform; set position, rotation and scale on the object");
            return;
        }
        auto c = type->factory();
        Component* raw = c.get();
        raw->type_ = type;
        raw->gameObject_ = &go;
        bool enabled = true;
        if (Opt(j, "enabled", enabled, path))
            raw->enabled_ = enabled;
        go.components_.push_back(std::move(c));
        AddId(j, raw, path);
        if (j.contains("fields"))
            pending.push_back({raw, &j["fields"], path + "/fields"});
    }

    void Override(const Json& j, GameObject& root, const std::string& path) {
        if (!j.is_object()) {
            ErrorAt(path, "expected an object");
            return;
        }
        std::string childPath;
        Opt(j, "path", childPath, path);
        Transform* t = childPath.empty() ? root.GetTransform() : root.GetTransform()->Find(childPath);
        if (!t) {
            ErrorAt(path + "/path", "no object '" + childPath + "' in the pre-built object");
            return;
        }
        GameObject& target = *t->GetGameObject();
        bool active = true;
        if (Opt(j, "active", active, path))
            target.activeSelf_ = active, GameObject::TouchActivity();
        if (!j.contains("type")) {
            if (j.contains("fields"))
                ErrorAt(path, "an override of fields needs the component \"type\"");
            return;
        }
        std::string typeName;
        if (!Opt(j, "type", typeName, path))
            return;
        const TypeInfo* type = TypeRegistry::FindFromData(typeName);
        if (!type) {
            ErrorAt(path + "/type", "unknown type '" + typeName + "'");
            return;
        }
        int index = 0;
        Opt(j, "index", index, path);
        auto comps = target.GetComponents(*type);
        if (index < 0 || index >= static_cast<int>(comps.size())) {
            ErrorAt(path + "/type",
                    "'" + target.GetName() + "' has no component " + typeName + " #" + std::to_string(index));
            return;
        }
        Component* c = comps[index];
        bool enabled = true;
        if (Opt(j, "enabled", enabled, path))
            c->enabled_ = enabled;
        AddId(j, c, path);
        if (j.contains("fields"))
            pending.push_back({c, &j["fields"], path + "/fields"});
    }

    void ReadFields() {
        for (auto& p : pending) {
            if (!p.fields->is_object()) {
                ErrorAt(p.path, "expected an object of field values");
                continue;
            }
            const TypeInfo& type = p.component->GetType();
            for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
                ReadContext::Scope s(ctx, p.path + "/" + it.key());
                const FieldInfo* f = type.FindField(it.key());
                if (!f) {
                    ctx.Error("unknown field '" + it.key() + "' of type " + type.DisplayName());
                    continue;
                }
                if (!f->editorSet || !f->read) {
                    ctx.Error("field '" + it.key() + "' is not set from scene data");
                    continue;
                }
                f->read(f->owner->fromComponent(p.component), it.value(), ctx);
            }
        }
        pending.clear();
    }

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
    std::string full = assets_.Resolve(path);
    std::string text;
    if (full.empty() || !ReadTextFile(full, text)) {
        std::string line = path + ": /: cannot read the file";
        Log::Error(line);
        errors_.push_back(line);
        return false;
    }
    return LoadSceneText(text, path, scene);
}

bool SceneLoader::LoadSceneText(const std::string& text, const std::string& file, Scene& scene) {
    Impl impl(assets_, file);
    Json doc;
    std::vector<std::unique_ptr<GameObject>> roots;
    if (ParseJson(text, doc, impl.ctx)) {
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
            impl.ctx.Error("a scene file is an object with an \"objects\" array");
        } else {
            const Json& objs = doc["objects"];
            for (std::size_t i = 0; i < objs.size(); ++i)
                if (auto go = impl.Build(objs[i], "/objects/" + std::to_string(i)))
                    roots.push_back(std::move(go));
            impl.ReadFields();
        }
    }
    std::vector<Ref<GameObject>> added;
    for (auto& r : roots) {
        GameObject* raw = r.get();
        scene.AddRoot(std::move(r));
        raw->SetSceneRecursive(&scene);
        added.emplace_back(raw);
    }
    for (auto& r : added)
        r->building_ = false;
    GameObject::TouchActivity();
    if (World* w = World::Current())
        for (auto& r : added)
            if (r)
                w->ActivateTree(*r);
    errors_ = impl.ctx.Errors();
    return errors_.empty();
}

std::unique_ptr<GameObject> SceneLoader::LoadPrefab(const std::string& path) {
    Impl impl(assets_, path);
    std::string full = assets_.Resolve(path);
    std::string text;
    if (full.empty() || !ReadTextFile(full, text)) {
        impl.ctx.Error("cannot read the file");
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
    auto root = impl.Build(doc["root"], "/root");
    if (root) {
        // A template's own fields may refer to the template itself.
        impl.selfRoot = root.get();
        impl.ReadFields();
        root->building_ = false;
        GameObject::TouchActivity();
    }
    errors_ = impl.ctx.Errors();
    return root;
}

bool SceneLoader::ReadSceneList(Assets& assets, std::vector<std::string>& out) {
    const std::string file = "scenes.json";
    ReadContext ctx(file, &assets, nullptr);
    std::string text;
    std::string full = assets.Resolve(file);
    if (full.empty() || !ReadTextFile(full, text)) {
        ctx.Error("cannot read the scene list");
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
void AssignIds(const GameObject& go, WriteContext& ctx, long long& next) {
    ctx.SetId(&go, next++);
    for (auto& c : go.Components())
        ctx.SetId(c.get(), next++);
    for (auto& ch : go.Children())
        AssignIds(*ch, ctx, next);
}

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
        if (c.get() == t)
            continue;
        Json cj;
        cj["type"] = c->GetType().DisplayName();
        cj["id"] = ctx.IdOf(c.get());
        cj["enabled"] = c->IsEnabled();
        Json fields = Json::object();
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
        ctx.templatePath = [assets](const Object* o) {
            auto* go = dynamic_cast<const GameObject*>(o);
            return go ? assets->PrefabPath(go) : std::string();
        };
    }
    long long next = 1;
    AssignIds(root, ctx, next);
    Json doc;
    doc["root"] = WriteObject(root, ctx);
    return doc;
}

}  // namespace engine
