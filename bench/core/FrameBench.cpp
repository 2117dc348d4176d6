// Frame overhead of the host: per-frame steps of many behaviours and resuming waiting routines,
// each against a plain loop of virtual calls over the same objects measured in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

struct Empty : Behaviour {
    void Update() override {}
};

struct Waiter : Behaviour {
    long long resumed = 0;
    Routine Loop() {
        for (;;) {
            co_await NextFrame();
            ++resumed;
        }
    }
};

// Baseline: the cheapest possible frame, a virtual call per object through a pointer array.
struct Plain {
    virtual ~Plain() = default;
    virtual void Update() {}
};
struct PlainB : Plain {
    void Update() override {}
};

void BM_PlainVirtualLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Plain>> objs;
    std::vector<Plain*> list;
    for (int i = 0; i < n; ++i) {
        // Two classes, so the compiler cannot turn the call into a direct one.
        if (i % 2)
            objs.push_back(std::make_unique<Plain>());
        else
            objs.push_back(std::make_unique<PlainB>());
        list.push_back(objs.back().get());
    }
    for (auto _ : state) {
        Plain** data = list.data();
        benchmark::DoNotOptimize(data);
        for (int i = 0; i < n; ++i)
            data[i]->Update();
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_behaviour"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FrameWithEmptyBehaviours(benchmark::State& state) {
    Log::SetEcho(false);
    const int n = static_cast<int>(state.range(0));
    World world;
    for (int i = 0; i < n; ++i)
        GameObject::Create("B")->AddComponent<Empty>();
    world.Tick(1.0f / 60);  // Start steps
    for (auto _ : state)
        world.Tick(1.0f / 60);
    state.counters["ns_per_behaviour"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FrameResumingRoutines(benchmark::State& state) {
    Log::SetEcho(false);
    const int n = static_cast<int>(state.range(0));
    World world;
    for (int i = 0; i < n; ++i) {
        auto* w = GameObject::Create("W")->AddComponent<Waiter>();
        w->StartRoutine(w->Loop());
    }
    world.Tick(1.0f / 60);
    for (auto _ : state)
        world.Tick(1.0f / 60);
    state.counters["ns_per_routine"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_PlainVirtualLoop)->Arg(10000);
BENCHMARK(BM_FrameWithEmptyBehaviours)->Arg(10000);
BENCHMARK(BM_FrameResumingRoutines)->Arg(10000);
BENCHMARK_MAIN();
