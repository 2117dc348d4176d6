#pragma once
/// Components: the parts of a scene object. Every component can be enabled and disabled and has
/// the lifecycle steps below; Behaviour is the base of game scripts.
///
/// Lifecycle (see World for the frame order):
/// - Awake: once, when the component comes into being on an object active in the hierarchy, or
///   when its object is first activated. At a scene load every Awake of the scene runs before any
///   Start; an instantiation runs the Awakes of the new tree before it returns.
/// - OnEnable / OnDisable: whenever the enabled flag or the object's activity changes.
/// - Start: once, before the first Update, only while enabled and active.
/// - FixedUpdate each physics step, Update and LateUpdate each frame (Behaviours only).
/// - OnDestroy: at the end of the frame in which Destroy was called, if Awake ran.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct TypeInfo;

class Component : public Object {
  public:
    ~Component() override;

    GameObject* GetGameObject() const { return gameObject_; }
    Transform* GetTransform() const;
    /// The run-time type from the registry (set by the factory or AddComponent).
    const TypeInfo& GetType() const { return *type_; }

    bool IsEnabled() const { return enabled_; }
    /// Runs OnEnable or OnDisable when the object is active in the hierarchy.
    void SetEnabled(bool enabled);
    /// Moves on whenever a component that exists is switched on (a new one has a slot and
    /// generation of its own, so it never needs to count). A component seen switched off is still
    /// off while this has not moved: a crowd's units keep their agents off every frame, and asking
    /// each agent would cost a scattered read per unit.
    static std::uint64_t Enablings() { return enablings_; }
    /// Enabled, on an object active in the hierarchy, and not destroyed yet.
    bool IsActiveAndEnabled() const;
    /// The same as the component was told it: between its OnEnable and its OnDisable, and not
    /// destroyed yet. Reads only the component, not its object (per-frame loops over a crowd).
    bool IsRunning() const { return enabledCalled_ && !IsDestroyPending(); }

    /// Starts a routine on this component: it runs up to its first wait inside this call. Fails
    /// with an error line (and an empty handle) when the object is inactive.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    /// Calls a method registered under this name (editor-wired events, animation events).
    /// Returns false with an error line when there is none.
    bool Invoke(const std::string& method, const MethodArg& arg = {});

    // Typed searches on the component's own object, as on GameObject.
    template <class T>
    T* GetComponent() const;

    // Lifecycle steps; overridden by subclasses.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Physics messages, delivered after each step to the components of both sides.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}

    /// Per-frame steps this component takes part in. Engine components that never use them leave
    /// the flags clear and so cost nothing per frame.
    enum Receives : std::uint8_t { kNone = 0, kUpdate = 1, kFixedUpdate = 2, kLateUpdate = 4, kAll = 7 };

    /// The per-frame steps class C overrides, as far as can be seen from outside it (a step
    /// overridden out of reach counts as overridden). Behaviour asks for every step; a script that
    /// overrides only LateUpdate then takes no place in the other two lists, and its empty
    /// Update and FixedUpdate are not called once per frame for each of a crowd's units.
    template <class C>
    static constexpr std::uint8_t StepsOverriddenBy() {
        // True only when the step C sees is Component's own; an override out of reach (or an
        // overloaded name) makes the test fail to form and so counts as overridden.
        constexpr bool inheritsUpdate = requires {
            requires std::is_same_v<decltype(&C::Update), void (Component::*)()>;
        };
        constexpr bool inheritsFixed = requires {
            requires std::is_same_v<decltype(&C::FixedUpdate), void (Component::*)()>;
        };
        constexpr bool inheritsLate = requires {
            requires std::is_same_v<decltype(&C::LateUpdate), void (Component::*)()>;
        };
        return std::uint8_t((inheritsUpdate ? 0 : kUpdate) | (inheritsFixed ? 0 : kFixedUpdate) |
                            (inheritsLate ? 0 : kLateUpdate));
    }
    /// Drops the steps the component's class does not override; before it is first enlisted.
    void KeepOnlySteps(std::uint8_t steps) { receives_ &= steps; }

  protected:
    explicit Component(std::uint8_t receives = kNone) : receives_(receives) {}

  private:
    friend class GameObject;
    friend class World;
    friend class Cloner;
    friend class SceneLoader;
    /// Sets the object and the transform (which an object keeps for its whole life).
    void BindObject(GameObject* go);
    GameObject* gameObject_ = nullptr;
    // The object's transform, kept here as well: GetTransform is the most frequent call of game
    // code, and reading it from the object costs a dependent cache miss on every call.
    Transform* transform_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    // Lifecycle bookkeeping (World).
    bool awoken_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool started_ = false;
    bool startQueued_ = false;
    std::uint8_t receives_;
    std::int32_t updateIndex_ = -1;
    std::int32_t fixedIndex_ = -1;
    std::int32_t lateIndex_ = -1;
    std::vector<std::uint64_t> routineIds_;  // live routines owned by this component
    static inline std::uint64_t enablings_ = 0;
};

/// Base of game scripts: takes part in every per-frame step.
class Behaviour : public Component {
  protected:
    Behaviour() : Component(kAll) {}
};

}  // namespace engine
