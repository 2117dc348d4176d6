#pragma once
// Scene-wide searches.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

class SceneObjectUtils {
  public:
    SceneObjectUtils() = delete;

    /// Every component that is a T (a registered type or any base or interface of one) on the root
    /// objects of the loaded scene and all their descendants, in scene order: each root, then its
    /// children depth first in sibling order. Objects inactive in the hierarchy are skipped, with
    /// everything under them; disabled components are included. Empty without a world.
    template <class T>
    static std::vector<T*> Find() {
        std::vector<T*> found;
        engine::World* world = engine::World::Current();
        if (!world)
            return found;
        for (const auto& root : world->GetScene().Roots())
            Collect(*root, found);
        return found;
    }

  private:
    template <class T>
    static void Collect(const engine::GameObject& go, std::vector<T*>& found) {
        if (!go.ActiveInHierarchy())
            return;
        for (const auto& c : go.Components()) {
            if (T* t = dynamic_cast<T*>(c.get()))
                found.push_back(t);
        }
        for (const auto& child : go.Children())
            Collect(*child, found);
    }
};
