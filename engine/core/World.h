#pragma once
/// The world: the loaded scene, the lifecycle and the frame loop.
///
/// One frame (Tick), in this order:
///  1. pending Start steps;
///  2. the physics steps due (each: FixedUpdate, every system's OnFixedStep, which simulates and
///     delivers trigger and collision calls, then routines waiting for the physics step);
///  3. input sampled (systems' OnInput); pending Start steps of components enabled meanwhile;
///  4. Update;
///  5. routines waiting for a frame, for seconds or for a condition;
///  6. systems' OnUpdate (animation, agents, tweens, particles);
///  7. LateUpdate, then systems' OnLateUpdate (cameras, labels that face the camera);
///  8. systems' OnRender (windowed runs only);
///  9. end of frame: destructions complete, then a pending scene load takes effect.
///
/// Exactly one World is current at a time (the one constructed last and not yet destroyed).
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

class Assets;

/// An engine service that takes part in the frame (physics, animation, rendering, ...).
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    virtual void OnFixedStep(float /*dt*/) {}
    virtual void OnInput() {}
    virtual void OnUpdate(float /*dt*/) {}
    virtual void OnLateUpdate(float /*dt*/) {}
    virtual void OnRender() {}
    virtual void OnEndOfFrame() {}
    /// Before the objects of a scene are destroyed at a scene change or world shutdown.
    virtual void OnSceneUnloading() {}
    /// Lower runs first within a phase.
    virtual int Order() const { return 0; }
};

struct WorldSettings {
    /// Folder with the scene list (scenes.json), scenes, pre-built objects and materials.
    std::string assetRoot;
    std::uint64_t seed = 1;
    float fixedDeltaTime = 0.02f;
};

class World {
  public:
    explicit World(WorldSettings settings = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current();
    /// The current world; throws when there is none.
    static World& Get();

    // --- Time and frames ---
    TimeState& GetTime() { return time_; }
    /// Runs one frame of dt seconds (unscaled).
    void Tick(float dt);
    /// Runs n frames of dt seconds each.
    void Run(int frames, float dt = 1.0f / 60.0f);
    Random& GetRandom() { return random_; }

    // --- Scenes ---
    Scene& GetScene() { return *scene_; }
    /// Replaces the loaded scene with an empty one made in code (tests), at once.
    Scene& NewScene(const std::string& name = "Untitled");
    /// Loads a scene file in place of the loaded one, at once. Returns false (with error lines
    /// naming the file, the JSON path and the reason) when the file cannot be loaded or any part
    /// of it is bad; the scene then holds what could be read (nothing when the file itself
    /// cannot be read or parsed).
    bool LoadSceneNow(const std::string& path, int buildIndex = -1);
    /// The error lines of the latest scene load (by LoadSceneNow or LoadScene), empty when it
    /// loaded cleanly. Set before onSceneLoaded runs.
    const std::vector<std::string>& SceneLoadErrors() const { return sceneLoadErrors_; }
    /// Asks for the scene of this index in the scene list; it replaces the loaded scene at the end
    /// of the frame. Returns false when the index is not in the list.
    bool LoadScene(int buildIndex);
    /// Scene files of the scene list, in order (index 0 is the first scene).
    const std::vector<std::string>& SceneList() const { return sceneList_; }
    /// Reads assetRoot/scenes.json. Returns false with error lines when it cannot.
    bool LoadSceneList();
    int SceneCountInBuildSettings() const { return static_cast<int>(sceneList_.size()); }
    Assets& GetAssets() { return *assets_; }
    /// Called after each scene load with the scene (tests and the executable print it).
    std::function<void(Scene&)> onSceneLoaded;

    // --- Objects ---
    /// Clones an object and its whole tree; references that lead inside the tree are re-pointed to
    /// the clone. The clone's Awake steps run before this returns.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    /// Clones the object of a component and returns the clone's matching component.
    template <class T>
    T* Instantiate(const T& original, Transform* parent = nullptr) {
        return static_cast<T*>(InstantiateComponent(original, parent));
    }
    template <class T>
    T* Instantiate(const T& original, const Vector3& position, const Quaternion& rotation,
                   Transform* parent = nullptr) {
        T* c = Instantiate(original, parent);
        c->GetTransform()->SetPositionAndRotation(position, rotation);
        return c;
    }
    void Destroy(Object* object);

    /// Every live component of the type on active objects of the loaded scene, in search order.
    std::vector<Component*> FindObjectsOfType(const TypeInfo& type, bool includeInactive = false) const;
    Component* FindObjectOfType(const TypeInfo& type, bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        return GameObject::Cast<T>(FindObjectsOfType(TypeOf<T>(), includeInactive));
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        return static_cast<T*>(FindObjectOfType(TypeOf<T>(), includeInactive));
    }
    /// First object with this name, depth first over the roots; active ones only.
    GameObject* Find(std::string_view name) const;

    // --- Presentation ---
    /// Called by a renderer each time it draws the world.
    void NoteDrawn() { lastDrawnFrame_ = time_.frameCount; }
    /// True when a renderer drew the previous frame (or this one): what only the eye would notice
    /// (bone poses of animated bodies) can be skipped when nothing draws, as in headless runs.
    bool IsBeingDrawn() const { return lastDrawnFrame_ >= 0 && lastDrawnFrame_ + 1 >= time_.frameCount; }

    // --- Systems ---
    template <class T>
    T& GetSystem() {
        auto it = systemIndex_.find(typeid(T));
        if (it != systemIndex_.end())
            return *static_cast<T*>(it->second);
        auto s = std::make_unique<T>();
        T* raw = s.get();
        AddSystem(std::move(s), typeid(T));
        return *raw;
    }
    template <class T>
    T* FindSystem() const {
        auto it = systemIndex_.find(typeid(T));
        return it == systemIndex_.end() ? nullptr : static_cast<T*>(it->second);
    }

    // --- Lifecycle, called by GameObject and Component ---
    void OnComponentAdded(Component& c);
    void OnActivationChanged(GameObject& go, bool nowActive);
    void OnEnabledChanged(Component& c);
    /// Runs Awake and OnEnable over a tree that was built with lifecycle suppressed.
    void ActivateTree(GameObject& root);

    // --- Routines ---
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(Component& owner, RoutineHandle handle);
    void StopAllRoutines(Component& owner);
    std::size_t RoutineCount() const;

  private:
    friend void detail::SetWait(std::coroutine_handle<>, WaitKind, double);
    friend void detail::SetWaitCondition(std::coroutine_handle<>, std::function<bool()>);
    struct Record;
    void AddSystem(std::unique_ptr<EngineSystem> s, std::type_index t);
    Component* InstantiateComponent(const Component& original, Transform* parent);
    void RunStarts();
    void RunList(std::vector<Component*>& list, void (Component::*step)());
    void Enlist(Component& c);
    void Delist(Component& c);
    void CallAwake(Component& c);
    void CallEnable(Component& c);
    void CallDisable(Component& c);
    void ActivateRecursive(GameObject& go);
    void DeactivateRecursive(GameObject& go);
    void ResumeRoutines(WaitKind phase);
    void Resume(Record& r);
    void EndRecord(Record& r);
    void FinishDestructions();
    void DestroyNow(Object* object);
    void DestroyObjectTree(GameObject& go);
    static void MarkPending(GameObject& go);
    void DelistTree(GameObject& root);
    void UnloadScene();
    /// Closes the holes removals left in the per-frame lists (when there are many, or always).
    void CompactLists(bool always = false);

    WorldSettings settings_;
    TimeState time_;
    Random random_;
    double fixedAccumulator_ = 0;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Assets> assets_;
    std::vector<std::string> sceneList_;
    int pendingScene_ = -1;
    std::vector<std::string> sceneLoadErrors_;
    std::int64_t lastDrawnFrame_ = -1;

    std::vector<Component*> updateList_, fixedList_, lateList_;
    std::size_t listHoles_ = 0;
    std::vector<Ref<Component>> startQueue_;
    std::vector<Ref<Object>> destroyQueue_;

    std::vector<std::unique_ptr<Record>> routines_;
    std::unordered_map<std::uint64_t, Record*> routineById_;
    std::uint64_t nextRoutineId_ = 1;
    Record* running_ = nullptr;

    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::unordered_map<std::type_index, EngineSystem*> systemIndex_;
    bool shuttingDown_ = false;
};

/// Shortcuts on the current world.
inline GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr) {
    return World::Get().Instantiate(original, parent);
}
template <class T>
T* Instantiate(const T& original, Transform* parent = nullptr) {
    return World::Get().Instantiate(original, parent);
}

}  // namespace engine
