#include "engine/core/Scene.h"

namespace engine {

Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (auto& r : roots_)
        out.push_back(r.get());
    return out;
}

void Scene::AddRoot(std::unique_ptr<GameObject> go) {
    go->scene_ = this;
    go->LinkParent(nullptr);
    roots_.push_back(std::move(go));
}

std::unique_ptr<GameObject> Scene::TakeRoot(GameObject* go) {
    go->TouchActivity();
    // From the back: the roots taken most are the ones added last (objects let go for a moment
    // and taken back newest first), and closing the list up behind them then moves nothing.
    for (auto it = roots_.end(); it != roots_.begin();) {
        --it;
        if (it->get() == go) {
            auto owned = std::move(*it);
            roots_.erase(it);
            return owned;
        }
    }
    return nullptr;
}

}  // namespace engine
