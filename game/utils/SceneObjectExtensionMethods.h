#pragma once
// Operations on scene objects and their children (see ExtensionMethods.h for how the groups are
// written).
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

class SceneObjectExtensionMethods {
  public:
    SceneObjectExtensionMethods() = delete;

    /// The object's first T, or a newly added one when there is none.
    template <class T>
    static T* GetOrAddComponent(engine::GameObject& gameObject) {
        if (T* existing = gameObject.GetComponent<T>())
            return existing;
        return gameObject.AddComponent<T>();
    }
    template <class T>
    static bool HasComponent(const engine::GameObject& gameObject) {
        return gameObject.GetComponent<T>() != nullptr;
    }

    /// Destroys every child object (the destructions complete at the end of the frame). The
    /// children are listed first, so the walk does not depend on what destruction does to the list.
    static void DestroyChildrens(engine::Transform& parent);
    static void DestroyChildrens(engine::GameObject& parent) { DestroyChildrens(*parent.GetTransform()); }
    /// Re-parents every child of from under to, in child order, keeping world placement.
    static void MoveChildrens(engine::Transform& from, engine::Transform& to);
};
