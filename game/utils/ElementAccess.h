#pragma once
// Uniform access to the elements of the sequences the extension groups take: raw pointers or weak
// references to scene objects or components. A missing element (or a reference whose object is gone)
// gives nullptr.
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

class ElementAccess {
  public:
    ElementAccess() = delete;

    /// Raw pointers are only held within a frame, so they are taken as they are.
    template <class T>
    static T* Pointer(T* p) {
        return p;
    }
    template <class T>
    static T* Pointer(const engine::Ref<T>& r) {
        return r.Get();
    }

    /// The transform of a scene object or of a component's object.
    template <class E>
    static engine::Transform* TransformOf(const E& element) {
        auto* p = Pointer(element);
        if (!p)
            return nullptr;
        // Scene objects and components both answer GetTransform().
        return p->GetTransform();
    }
};
