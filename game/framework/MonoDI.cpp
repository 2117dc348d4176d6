/*
 * Owns the signal bus and the list of injectable objects, and starts behaviours in two passes.
 * Instance finds the container on first use and builds the list, so a behaviour's Awake may come
 * before the container's Start. Until Start finishes, registered behaviours are queued; after that
 * they are started on the spot.
 */
#include "game/framework/MonoDI.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/framework/InjectedMono.h"
#include "game/framework/SingleMono.h"

engine::Ref<MonoDI> MonoDI::_instance;

MonoDI* MonoDI::Instance() {
    if (!_instance) {
        engine::World* world = engine::World::Current();
        if (!world)
            return nullptr;
        MonoDI* found = world->FindObjectOfType<MonoDI>();
        if (!found)
            return nullptr;
        _instance.Reset(found);
        found->Init();
    }
    return _instance.Get();
}

void MonoDI::Init() {
    // The list is built once; services created later are not added to it.
    if (_initialised)
        return;
    _initialised = true;
    const engine::TypeInfo& behaviour = engine::TypeOf<engine::Behaviour>();
    const engine::TypeInfo& single = engine::TypeOf<SingleMono>();
    auto add = [&](const std::vector<engine::Component*>& found) {
        for (engine::Component* c : found)
            _toInject.push_back(Injection{&c->GetType(), engine::Ref<engine::Component>(c), nullptr});
    };

    // The container's own active components go in first, so they win over a scene service of the
    // same type.
    auto own = GetGameObject()->GetComponentsInChildren(behaviour, false);
    add(own);
    for (engine::Component* c : own)
        if (c->GetType().IsA(&single)) {
            engine::Log::Error(
                "SingleMono should not be put in System.blueprint, please use regular SceneScript!");
            break;
        }
    add(engine::World::Get().FindObjectsOfType(single));
    // The entry holds the bus's bare address, so it is valid only as long as this container.
    _toInject.push_back(Injection{&engine::TypeOf<SignalBus>(), {}, &_signal});
}

void MonoDI::FixDependencies(InjectedMono* injectedMono) {
    // Fields are filled before subscribing, so that a handler called early already finds them set.
    _generalInstaller.Inject(injectedMono, _toInject);
    _generalInstaller.SubscribeSignals(_signal, injectedMono);
    if (!_wasStart) {
        _injectOnStart.emplace_back(injectedMono);
        return;
    }
    injectedMono->OnSyncStart();
    injectedMono->OnSyncStartInternal();
}

void MonoDI::ClearObject(InjectedMono* injectedMono) {
    _generalInstaller.UnSubscribeSignals(_signal, injectedMono);
}

void MonoDI::ClearAll() {
    _signal.Clear();
}

// With three behaviours queued, a fourth registered by the second one's OnSyncStart lands at index
// 3 and the first loop still reaches it.
void MonoDI::Start() {
    // Not guarded: a failing hook ends the start-up here, and the host logs it. By index, so that
    // a behaviour registered from inside a hook is started too.
    for (std::size_t i = 0; i < _injectOnStart.size(); ++i)
        if (InjectedMono* b = _injectOnStart[i].Get())
            b->OnSyncStart();
    // A separate pass, so that OnSyncAfterStart runs once the first loop has finished every
    // OnSyncStart.
    for (std::size_t i = 0; i < _injectOnStart.size(); ++i)
        if (InjectedMono* b = _injectOnStart[i].Get())
            b->OnSyncStartInternal();
    _wasStart = true;
    _injectOnStart.clear();
}

SWL_TYPE(MonoDI, engine::Behaviour) {}
