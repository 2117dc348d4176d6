#pragma once
/// A loaded scene: its root objects in order.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class Scene {
  public:
    Scene(std::string name, std::string path, int buildIndex)
        : name_(std::move(name)), path_(std::move(path)), buildIndex_(buildIndex) {}
    ~Scene();

    const std::string& GetName() const { return name_; }
    const std::string& GetPath() const { return path_; }
    /// Index in the scene list, or -1 for a scene made in code.
    int GetBuildIndex() const { return buildIndex_; }
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }
    std::vector<GameObject*> GetRootObjects() const;

    /// Adds an object (without parent) as the last root. Used by GameObject and the loader.
    void AddRoot(std::unique_ptr<GameObject> go);
    std::unique_ptr<GameObject> TakeRoot(GameObject* go);

  private:
    friend class World;
    friend class Transform;
    std::string name_, path_;
    int buildIndex_;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace engine
