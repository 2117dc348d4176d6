#pragma once
// Component creation and lookup on a component's object (see ExtensionMethods.h for how the groups
// are written).
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class ComponentExtensionMethods {
  public:
    ComponentExtensionMethods() = delete;

    /// A new T added to the component's object.
    template <class T>
    static T* AddComponent(const engine::Component& component) {
        return component.GetGameObject()->AddComponent<T>();
    }
    /// The object's first T, or a newly added one when there is none.
    template <class T>
    static T* GetOrAddComponent(const engine::Component& component) {
        if (T* existing = component.GetGameObject()->GetComponent<T>())
            return existing;
        return AddComponent<T>(component);
    }
    template <class T>
    static bool HasComponent(const engine::Component& component) {
        return component.GetGameObject()->GetComponent<T>() != nullptr;
    }
};
