// Cost per delivered call of the signal bus against libsigc++ emitting to the same number of
// slots. Both call the same member function of the same receivers, which take the record by
// value (a copy per call on both sides). The bus also tests each receiver's liveness.
//
//   bench_framework --benchmark_filter='Fire|Emit' --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// Compare the ns_per_call counters of equal subscriber counts (interleaving the runs keeps a
// change in the machine's load from landing on one side only).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "game/framework/SignalBus.h"

#if __has_include(<sigc++/sigc++.h>)
#include <sigc++/sigc++.h>
#define SWL_HAVE_SIGC 1
#endif

namespace {

struct Tick : ISignal {
    int value = 1;
    float weight = 0.5f;
    engine::Vector3 position{1, 2, 3};
};

class Receiver : public engine::Behaviour {
  public:
    void OnTick(Tick t) { sum += t.value + static_cast<int>(t.position.x); }
    long sum = 0;
};

struct Receivers {
    engine::World world;
    std::vector<Receiver*> all;
    explicit Receivers(int n) {
        engine::GameObject* go = engine::GameObject::Create("Receivers");
        for (int i = 0; i < n; ++i)
            all.push_back(go->AddComponent<Receiver>());
    }
};

void PerCall(benchmark::State& state, int n) {
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BusFire(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Receivers r(n);
    SignalBus bus;
    for (Receiver* x : r.all)
        bus.Sub(x, &Receiver::OnTick);
    Tick t;
    for (auto _ : state) {
        bus.Fire(t);
        benchmark::ClobberMemory();
    }
    PerCall(state, n);
    benchmark::DoNotOptimize(r.all.front()->sum);
}
BENCHMARK(BM_BusFire)->Arg(1)->Arg(10)->Arg(100);

#ifdef SWL_HAVE_SIGC
void BM_SigcEmit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Receivers r(n);
    sigc::signal<void(Tick)> signal;
    for (Receiver* x : r.all)
        signal.connect(sigc::mem_fun(*x, &Receiver::OnTick));
    Tick t;
    for (auto _ : state) {
        signal.emit(t);
        benchmark::ClobberMemory();
    }
    PerCall(state, n);
    benchmark::DoNotOptimize(r.all.front()->sum);
}
BENCHMARK(BM_SigcEmit)->Arg(1)->Arg(10)->Arg(100);
#endif

}  // namespace
