// Filling and subscribing one behaviour with five marked fields (two of the base, three of its
// own) and two marked methods, as the container does at the behaviour's creation.
//
//   bench_framework --benchmark_filter=Registration
#include <benchmark/benchmark.h>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "game/framework/InjectedMono.h"
#include "game/framework/MonoDI.h"
#include "game/framework/WaitSystem.h"

namespace benchreg {

struct Started : ISignal {};
struct Stopped : ISignal {
    bool won = false;
};

class Part : public engine::Behaviour {};

class Wired : public InjectedMono {
    SWL_REFLECT(Wired);

  public:
    engine::Ref<WaitSystem> _wait;  // In
    engine::Ref<Part> _part;        // Get
    engine::Ref<Part> _childPart;   // GetChild
    int started = 0;
    void OnStarted(Started) { ++started; }
    void OnStopped(const Stopped&) { --started; }
};

}  // namespace benchreg

SWL_TYPE(benchreg::Part, engine::Behaviour) {}
SWL_TYPE(benchreg::Wired, InjectedMono) {
    t.Field("_wait", &benchreg::Wired::_wait, engine::In);
    t.Field("_part", &benchreg::Wired::_part, engine::Get);
    t.Field("_childPart", &benchreg::Wired::_childPart, engine::GetChild);
    t.Sub("OnStarted", &benchreg::Wired::OnStarted);
    t.Sub("OnStopped", &benchreg::Wired::OnStopped);
}

namespace {

using benchreg::Part;
using benchreg::Wired;

struct Scene {
    engine::World world;
    MonoDI* container;
    Wired* wired;
    Scene() {
        engine::GameObject* sys = engine::GameObject::Create("System");
        container = sys->AddComponent<MonoDI>();
        sys->AddComponent<WaitSystem>();
        // A system object of a realistic size: a few services on it and on a child.
        engine::GameObject* services = engine::GameObject::Create("Services", sys->GetTransform());
        for (int i = 0; i < 4; ++i)
            services->AddComponent<Part>();
        engine::GameObject* go = engine::GameObject::Create("Wired");
        go->AddComponent<Part>();
        engine::GameObject::Create("Child", go->GetTransform())->AddComponent<Part>();
        wired = go->AddComponent<Wired>();  // registered once here
        container->GetSignalBus().Clear();
    }
};

void BM_RegistrationFillAndSubscribe(benchmark::State& state) {
    Scene s;
    GeneralInstaller installer;
    SignalBus& bus = s.container->GetSignalBus();
    std::size_t n = 0;
    for (auto _ : state) {
        installer.Inject(s.wired, s.container->InjectionList());
        installer.SubscribeSignals(bus, s.wired);
        // Keeps the lists short; one clear per thousand registrations adds little.
        if (++n % 1024 == 0)
            bus.Clear();
    }
    benchmark::DoNotOptimize(s.wired->started);
}
BENCHMARK(BM_RegistrationFillAndSubscribe);

void BM_RegistrationCycle(benchmark::State& state) {
    Scene s;
    GeneralInstaller installer;
    SignalBus& bus = s.container->GetSignalBus();
    for (auto _ : state) {
        installer.Inject(s.wired, s.container->InjectionList());
        installer.SubscribeSignals(bus, s.wired);
        installer.UnSubscribeSignals(bus, s.wired);
    }
}
BENCHMARK(BM_RegistrationCycle);

}  // namespace
