#pragma once
/// Per-world lists of the enabled things the renderer and the services walk each frame (cameras,
/// canvases, renderers, particle systems), kept by the components' OnEnable and OnDisable so that
/// nobody has to search the scene tree every frame.
#include <algorithm>
#include <vector>

#include "engine/core/World.h"

namespace engine {

class Camera;
class Canvas;
class Renderer;
class ParticleSystem;

class RenderLists : public EngineSystem {
  public:
    /// Cameras and canvases keep their enable order (the first camera is the main one); renderers
    /// and particle systems are unordered (the renderer sorts them itself).
    std::vector<Camera*> cameras;
    std::vector<Canvas*> canvases;
    std::vector<Renderer*> renderers;
    std::vector<ParticleSystem*> particleSystems;

    /// The lists of the current world, or nullptr when there is none.
    static RenderLists* Current() {
        World* w = World::Current();
        return w ? &w->GetSystem<RenderLists>() : nullptr;
    }
    template <class T>
    static void Add(std::vector<T*>& list, T* item) {
        if (std::find(list.begin(), list.end(), item) == list.end())
            list.push_back(item);
    }
    template <class T>
    static void Remove(std::vector<T*>& list, T* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it != list.end())
            list.erase(it);
    }
    /// Removal without keeping order (renderers, particle systems: many, order-free).
    template <class T>
    static void RemoveUnordered(std::vector<T*>& list, T* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it != list.end()) {
            *it = list.back();
            list.pop_back();
        }
    }
};

}  // namespace engine
