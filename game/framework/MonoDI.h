#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "game/framework/GeneralInstaller.h"
#include "game/framework/SignalBus.h"

class InjectedMono;

/// The scene's container, on its system object. It owns the scene's signal bus, fills and
/// subscribes every injectable behaviour as it is created, and starts them in a fixed order:
/// before its own first frame, OnSyncStart on every pending behaviour in registration order, then
/// OnSyncAfterStart (with the last-call routine) on each. Behaviours created later run the whole
/// sequence inside their creation step.
class MonoDI : public engine::Behaviour {
    SWL_REFLECT(MonoDI);

  public:
    /// The scene's container: the stored one while it exists, otherwise the first one found in
    /// the loaded scene (initialised on the way); none when the scene has none.
    static MonoDI* Instance();

    /// Builds the injection list: behaviours of the system object and its active descendants,
    /// the single behaviours of the scene, then the bus. Once per container.
    void Init();
    void FixDependencies(InjectedMono* injectedMono);
    void ClearObject(InjectedMono* injectedMono);
    void ClearAll();

    void Start() override;

    SignalBus& GetSignalBus() { return _signal; }
    const std::vector<Injection>& InjectionList() const { return _toInject; }
    bool WasStart() const { return _wasStart; }

  private:
    static engine::Ref<MonoDI> _instance;
    std::vector<Injection> _toInject;
    GeneralInstaller _generalInstaller;
    std::vector<engine::Ref<InjectedMono>> _injectOnStart;
    bool _wasStart = false;
    SignalBus _signal;
    bool _initialised = false;
};
