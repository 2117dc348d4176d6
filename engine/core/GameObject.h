#pragma once
/// Scene objects: a name, an active-self flag, a parent and ordered children, one Transform (the
/// first component), an ordered list of components and a layer.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Scene;

class GameObject final : public Object {
  public:
    /// Creates an object at the root of the world's loaded scene (or under parent). Its lifecycle
    /// runs as components are added.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    ~GameObject() override;

    Transform* GetTransform() const { return transform_; }
    Scene* GetScene() const { return scene_; }
    GameObject* GetParent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return children_; }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    bool ActiveSelf() const { return activeSelf_; }
    /// Active, and so are all its ancestors (and it is in a scene, not a pre-built template).
    bool ActiveInHierarchy() const;
    /// Runs the Awake, OnEnable and OnDisable steps of the affected components.
    void SetActive(bool active);

    int GetLayer() const { return layer_; }
    void SetLayer(int layer) {
        if (layer_ != layer)
            ++layerChanges_;
        layer_ = layer;
    }
    /// Counts SetLayer calls that changed a layer, on any object: the physics re-reads layers only
    /// when it moved (objects being built get theirs before their components are enabled).
    static std::uint64_t LayerChanges() { return layerChanges_; }

    /// Adds a component; on an active object its Awake and OnEnable run inside this call.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        c->KeepOnlySteps(Component::StepsOverriddenBy<T>());
        T* raw = c.get();
        AttachComponent(std::move(c), &TypeOf<T>());
        return raw;
    }
    /// Adds a component made by the registered factory of a type.
    Component* AddComponent(const TypeInfo& type);

    // Searches. Orders: an object's components in their order, then its children depth first in
    // sibling order.
    Component* GetComponent(const TypeInfo& type) const;
    std::vector<Component*> GetComponents(const TypeInfo& type) const;
    Component* GetComponentInChildren(const TypeInfo& type, bool includeInactive = false) const;
    std::vector<Component*> GetComponentsInChildren(const TypeInfo& type, bool includeInactive = false) const;
    /// The object itself first, then its ancestors.
    Component* GetComponentInParent(const TypeInfo& type) const;
    std::vector<Component*> GetComponentsInParent(const TypeInfo& type) const;

    template <class T>
    T* GetComponent() const {
        return static_cast<T*>(GetComponent(TypeOf<T>()));
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        return Cast<T>(GetComponents(TypeOf<T>()));
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return static_cast<T*>(GetComponentInChildren(TypeOf<T>(), includeInactive));
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        return Cast<T>(GetComponentsInChildren(TypeOf<T>(), includeInactive));
    }
    template <class T>
    T* GetComponentInParent() const {
        return static_cast<T*>(GetComponentInParent(TypeOf<T>()));
    }
    template <class T>
    std::vector<T*> GetComponentsInParent() const {
        return Cast<T>(GetComponentsInParent(TypeOf<T>()));
    }

    template <class T>
    static std::vector<T*> Cast(const std::vector<Component*>& in) {
        std::vector<T*> out;
        out.reserve(in.size());
        for (Component* c : in)
            out.push_back(static_cast<T*>(c));
        return out;
    }

  private:
    friend class Transform;
    friend class World;
    friend class Scene;
    friend class SceneLoader;
    friend class Cloner;
    GameObject(std::string name);
    void AttachComponent(std::unique_ptr<Component> c, const TypeInfo* type);
    void SetSceneRecursive(Scene* scene);
    /// Sets the parent link, mirrored in the transform (which reads it on every pose it gives).
    void LinkParent(GameObject* parent);
    void CollectInChildren(const TypeInfo& type, bool includeInactive, std::vector<Component*>& out,
                           bool first) const;

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    int layer_ = 0;
    static inline std::uint64_t layerChanges_ = 0;
    // Suppresses lifecycle while a tree is being built by the loader or a clone.
    bool building_ = false;

    // Activity in the hierarchy is asked for far more often than it changes (every per-frame
    // check of a component), and walking to the root costs a cache miss per level. Each object
    // remembers its answer until something changes an active flag, a parent, a scene or the
    // building state of it or of an ancestor; that change forgets the answers of its own subtree
    // only, so destroying, cloning or re-parenting one unit of a crowd leaves the cached answers
    // of every other object alone.
    mutable bool activeValid_ = false;
    mutable bool activeCached_ = false;

  public:
    /// Forgets the cached activity of this object and everything under it (see above). Called by
    /// everything that changes the tree.
    void TouchActivity();
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
inline Transform* Component::GetTransform() const {
    return transform_;
}
inline void Component::BindObject(GameObject* go) {
    gameObject_ = go;
    transform_ = go ? go->GetTransform() : nullptr;
}

/// Destroys an object (with its children and components) or a component at the end of the frame.
void Destroy(Object* object);
template <class T>
void Destroy(const Ref<T>& r) {
    if (T* p = r.Get())
        Destroy(static_cast<Object*>(p));
}

}  // namespace engine
