#include "game/framework/InjectedMono.h"

#include "engine/core/GameObject.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"

// The destructor is pure but still needs this body, since every subclass destructor calls it.
InjectedMono::~InjectedMono() = default;

void InjectedMono::Awake() {
    if (MonoDI* container = MonoDI::Instance())
        container->FixDependencies(this);
}

void InjectedMono::OnDestroy() {
    if (MonoDI* container = MonoDI::Instance())
        container->ClearObject(this);
}

void InjectedMono::OnSyncStartInternal() {
    OnSyncAfterStart();
    // Only an active object can run routines; one about to be destroyed would lose it at once.
    if (GetGameObject()->ActiveInHierarchy() && !IsDestroyPending())
        StartRoutine(OnSyncLastCallRoutine());
}

engine::Routine InjectedMono::OnSyncLastCallRoutine() {
    co_await engine::NextFrame();
}

SWL_TYPE(InjectedMono, engine::Behaviour) {
    t.Field("_signalBus", &InjectedMono::_signalBus, engine::In);
}
