#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"

class SignalBus;
class SceneProgression;

/// Base of every behaviour that wants the scene's container: at creation its marked fields are
/// filled and its marked handlers subscribed, then it is started through OnSyncStart,
/// OnSyncAfterStart and OnSyncLastCallRoutine (see MonoDI for the order). Subclasses override
/// only those three hooks.
class InjectedMono : public engine::Behaviour {
    SWL_REFLECT(InjectedMono);

  public:
    ~InjectedMono() override = 0;

    /// Hands the behaviour to the scene's container (none: nothing happens).
    void Awake() final;
    /// Unsubscribes the behaviour's marked handlers.
    void OnDestroy() final;

    /// Runs OnSyncAfterStart, then starts the last-call routine if the object is active.
    void OnSyncStartInternal();

    virtual void OnSyncStart() {}
    virtual void OnSyncAfterStart() {}
    /// Waits one frame unless overridden.
    virtual engine::Routine OnSyncLastCallRoutine();

  protected:
    SignalBus* _signalBus = nullptr;
    /// Registered for injection beside the level service itself (game/flow/SceneProgression.cpp),
    /// so that the framework names no game folder.
    engine::Ref<SceneProgression> _sceneProgression;

  private:
    friend struct InjectedProgression;
};
