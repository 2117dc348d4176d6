#pragma once
/// Clones a tree of objects: every object and component is copied through the registry's fields,
/// and references that lead inside the tree are re-pointed to the clone. The clone is built with
/// its lifecycle held back; the caller runs it (World::ActivateTree).
#include "engine/core/GameObject.h"
#include "engine/core/Serialization.h"

namespace engine {

class Scene;

class Cloner {
  public:
    /// Clones `original` under `parent` (or as the last root of `scene` when parent is null).
    GameObject* Clone(const GameObject& original, GameObject* parent, Scene& scene);
    /// Clones into no scene: the result is a template owned by the caller.
    std::unique_ptr<GameObject> CloneDetached(const GameObject& original);
    const CloneMap& Map() const { return map_; }

  private:
    std::unique_ptr<GameObject> Build(const GameObject& original);
    void CopyFields(const GameObject& original);
    CloneMap map_;
};

/// Copies the registered fields of one component onto another of the same type.
void CopyComponentFields(const Component& from, Component& to, const CloneMap& map);

}  // namespace engine
