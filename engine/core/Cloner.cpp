/*
 * Clones an object tree in two passes. Build creates the objects and components and records each
 * original with its copy in map_; CopyFields then walks the original again and copies the
 * registered fields through that map. The order matters because a field may refer to something
 * later in the tree, which has no copy until Build is done.
 */
#include "engine/core/Cloner.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

void CopyComponentFields(const Component& from, Component& to, const CloneMap& map) {
    // Each type in the base chain has its own field list and its own view of the component, so
    // both pointers are converted anew at every level.
    for (const TypeInfo* t = &from.GetType(); t; t = t->base) {
        if (!t->fromComponentConst)
            continue;
        const void* src = t->fromComponentConst(&from);
        void* dst = t->fromComponent(&to);
        for (const FieldInfo& f : t->fields)
            if (f.editorSet && f.copy)
                f.copy(src, dst, map);
    }
}

std::unique_ptr<GameObject> Cloner::Build(const GameObject& original) {
    std::unique_ptr<GameObject> go(new GameObject(original.GetName()));
    go->building_ = true;
    go->activeSelf_ = original.ActiveSelf();
    go->layer_ = original.GetLayer();
    Transform* src = original.GetTransform();
    Transform* dst = go->GetTransform();
    dst->localPosition_ = src->GetLocalPosition();
    dst->localRotation_ = src->GetLocalRotation();
    dst->localScale_ = src->GetLocalScale();
    map_.Add(&original, go.get());
    map_.Add(src, dst);
    for (auto& c : original.Components()) {
        // The new object already has its transform, whose local values were copied above.
        if (c.get() == src)
            continue;
        const TypeInfo& type = c->GetType();
        if (!type.factory) {
            Log::Errorf("cannot clone component {} of '{}': its type has no factory", type.DisplayName(),
                        original.GetName());
            continue;
        }
        auto copy = type.factory();
        Component* raw = copy.get();
        raw->type_ = &type;
        // Written directly, since SetEnabled could run lifecycle steps on a half-built object.
        raw->enabled_ = c->IsEnabled();
        raw->BindObject(go.get());
        go->components_.push_back(std::move(copy));
        map_.Add(c.get(), raw);
    }
    for (auto& child : original.Children()) {
        auto cc = Build(*child);
        cc->building_ = false;
        cc->LinkParent(go.get());
        go->children_.push_back(std::move(cc));
    }
    return go;
}

void Cloner::CopyFields(const GameObject& original) {
    for (auto& c : original.Components()) {
        // Null for a component that Build left out for want of a factory.
        auto* to = static_cast<Component*>(map_.Lookup(c.get()));
        if (to && to != map_.Lookup(original.GetTransform()))
            CopyComponentFields(*c, *to, map_);
    }
    for (auto& child : original.Children())
        CopyFields(*child);
}

GameObject* Cloner::Clone(const GameObject& original, GameObject* parent, Scene& scene) {
    auto root = Build(original);
    CopyFields(original);
    GameObject* raw = root.get();
    if (parent) {
        root->LinkParent(parent);
        parent->children_.push_back(std::move(root));
        raw->SetSceneRecursive(parent->GetScene());
    } else {
        scene.AddRoot(std::move(root));
        raw->SetSceneRecursive(&scene);
    }
    // Done after linking, since Build wrote the local pose straight into the fields and the parent
    // is set only now.
    raw->GetTransform()->MarkDirty();
    raw->building_ = false;
    raw->TouchActivity();
    return raw;
}

// Runs the same two passes as Clone but links no parent and sets no scene.
std::unique_ptr<GameObject> Cloner::CloneDetached(const GameObject& original) {
    auto root = Build(original);
    CopyFields(original);
    root->building_ = false;
    root->TouchActivity();
    return root;
}

}  // namespace engine
