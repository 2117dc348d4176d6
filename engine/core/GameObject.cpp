/*
 * Builds and tears down the object tree, searches it for components and works out whether an
 * object is active. Each object owns its children and components through unique_ptr lists, while
 * the parent, scene and transform links are plain pointers that must be kept in step with those
 * lists. Activity is found by walking towards the root and remembered per object, so a change of
 * flag, parent or scene here also drops the remembered answers of the subtree. Activation changes
 * and attached components are passed to the current World, if there is one.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(std::string name) {
    name_ = std::move(name);
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    // BindObject copies GetTransform() into the component, so transform_ has to be set before this
    // call or the Transform would hold a null link to itself.
    t->BindObject(this);
    t->type_ = &TypeOf<Transform>();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children first, then components in reverse order, so a component never outlives the
    // objects under it.
    children_.clear();
    // Popping from the back leaves the Transform, added first, until the end, so destructors of
    // later components can still reach it.
    while (!components_.empty())
        components_.pop_back();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    World& w = World::Get();
    std::unique_ptr<GameObject> go(new GameObject(std::move(name)));
    // The owning pointer is moved into a list below, so the raw pointer is taken while go still
    // holds it.
    GameObject* raw = go.get();
    if (parent) {
        raw->LinkParent(parent->GetGameObject());
        // A child takes its parent's scene, which is null when the parent belongs to a template.
        raw->scene_ = raw->parent_->scene_;
        raw->parent_->children_.push_back(std::move(go));
    } else {
        w.GetScene().AddRoot(std::move(go));
    }
    return raw;
}

// Changes the upward links only; the caller puts the owning pointer in the parent's children_.
void GameObject::LinkParent(GameObject* parent) {
    parent_ = parent;
    transform_->parent_ = parent ? parent->transform_ : nullptr;
    TouchActivity();
}

void GameObject::TouchActivity() {
    // The whole subtree, not stopping at answers already forgotten: cheap next to the change that
    // calls it (which walks the subtree itself), and sound whatever order the flags change in.
    activeValid_ = false;
    for (auto& c : children_)
        c->TouchActivity();
}

void GameObject::SetSceneRecursive(Scene* scene) {
    // A root's activity depends on scene_, so the answers are dropped in the same walk that
    // changes it.
    activeValid_ = false;
    scene_ = scene;
    for (auto& c : children_)
        c->SetSceneRecursive(scene);
}

bool GameObject::ActiveInHierarchy() const {
    if (activeValid_)
        return activeCached_;
    // The recursion fills the caches of the ancestors it visits too. A root with activeSelf_ set
    // but no scene answers false, and so does everything under it; building_ on an ancestor has
    // the same effect.
    bool active = activeSelf_ && !building_ && (parent_ ? parent_->ActiveInHierarchy() : scene_ != nullptr);
    activeValid_ = true;
    activeCached_ = active;
    return active;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active)
        return;
    // Read before the flag changes. Under an inactive parent both answers are false, so the flag
    // is stored but the World is not told.
    bool before = ActiveInHierarchy();
    activeSelf_ = active;
    TouchActivity();
    bool after = ActiveInHierarchy();
    if (before != after && World::Current())
        World::Current()->OnActivationChanged(*this, after);
}

void GameObject::AttachComponent(std::unique_ptr<Component> c, const TypeInfo* type) {
    Component* raw = c.get();
    raw->BindObject(this);
    // A type set by the caller, as the factory path does, is kept.
    if (!raw->type_)
        raw->type_ = type;
    // Stored before the World hears of it, so that a search made during OnComponentAdded finds the
    // component.
    components_.push_back(std::move(c));
    if (World::Current())
        World::Current()->OnComponentAdded(*raw);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.factory) {
        Log::Errorf("type {} cannot be created (abstract or not a component)", type.DisplayName());
        return nullptr;
    }
    auto c = type.factory();
    Component* raw = c.get();
    raw->type_ = &type;
    AttachComponent(std::move(c), &type);
    return raw;
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (c->type_->IsA(&type))
            return c.get();
    return nullptr;
}

std::vector<Component*> GameObject::GetComponents(const TypeInfo& type) const {
    std::vector<Component*> out;
    for (auto& c : components_)
        if (c->type_->IsA(&type))
            out.push_back(c.get());
    return out;
}

// Tests only each object's own flag on the way down, so callers check the ancestors. An object
// that is switched off hides its whole subtree. With first set, a non-empty out is the signal to
// stop, so out must start empty.
void GameObject::CollectInChildren(const TypeInfo& type, bool includeInactive, std::vector<Component*>& out,
                                   bool first) const {
    if (!includeInactive && !activeSelf_)
        return;
    for (auto& c : components_)
        if (c->type_->IsA(&type)) {
            out.push_back(c.get());
            if (first)
                return;
        }
    for (auto& child : children_) {
        child->CollectInChildren(type, includeInactive, out, first);
        if (first && !out.empty())
            return;
    }
}

Component* GameObject::GetComponentInChildren(const TypeInfo& type, bool includeInactive) const {
    std::vector<Component*> out;
    // An inactive object in a scene yields nothing unless inactive ones are asked for; templates
    // (never active) are searched by their own flags.
    if (!includeInactive && scene_ && !ActiveInHierarchy())
        return nullptr;
    CollectInChildren(type, includeInactive, out, true);
    return out.empty() ? nullptr : out.front();
}

std::vector<Component*> GameObject::GetComponentsInChildren(const TypeInfo& type,
                                                            bool includeInactive) const {
    std::vector<Component*> out;
    if (!includeInactive && !ActiveInHierarchy() && scene_)
        return out;
    CollectInChildren(type, includeInactive, out, false);
    return out;
}

// Inactive objects are not skipped on the way up.
Component* GameObject::GetComponentInParent(const TypeInfo& type) const {
    for (const GameObject* g = this; g; g = g->parent_)
        if (Component* c = g->GetComponent(type))
            return c;
    return nullptr;
}

std::vector<Component*> GameObject::GetComponentsInParent(const TypeInfo& type) const {
    std::vector<Component*> out;
    for (const GameObject* g = this; g; g = g->parent_)
        for (auto& c : g->components_)
            if (c->type_->IsA(&type))
                out.push_back(c.get());
    return out;
}

void Destroy(Object* object) {
    if (object && World::Current())
        World::Current()->Destroy(object);
}

}  // namespace engine
