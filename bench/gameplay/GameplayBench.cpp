// Whole frames of level 1, headless, with the crowd running in formation: rows
// following the lead, a steady turnover at the front (a unit dies, one joins at
// the back) so that gaps open and fill, and the contacts of the units that move
// up.
//
// BM_CrowdFrame is the crowd running steadily: level 1 with everything on its track made inert
// (gates, enemies, hazards, jumps, turns, coins, the boss), so the crowd keeps its size and runs
// straight for the whole measurement. Each size gets a world of its own, and the sizes run up and
// down again (100, 1000, 4000, 1000, 100) so that the run shows whether the order matters;
// run_crowd_frames.sh also runs each size in a process of its own.
//
// BM_Level1Frame is what a player meets: the whole level with a big crowd (gates only made
// inert, so the crowd is not multiplied or halved), enemies, hazards, drop zones and all.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "bench/Median.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/crowd/Main.h"
#include "game/crowd/PlayerController.h"
#include "game/crowd/UnitsLine.h"
#include "game/flow/StartMenu.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/track/BonusBase.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Level 1 loaded, a finger swaying left and right across a tenth of the screen, the crowd grown
// to the size asked, the level started. With `inertTrack`, every object of the level's own track
// is deactivated first, leaving the road, the crowd, its camera, the interface and the systems.
struct Level1Run {
    Level1Run(int units, bool inertTrack) : world(engine::WorldSettings{SWL_SOURCE_DIR "/assets", 1}) {
        engine::Log::SetEcho(false);
        engine::Screen::SetSize(1080, 1920);
        engine::Input::SetSource(
            std::make_shared<engine::FunctionInput>([](long long frame, engine::InputFrame& s) {
                s.pointerHeld = true;
                s.pointerPressedSinceLast = frame == 1;
                s.pointerPosition = {540.0f + 100.0f * std::sin(static_cast<float>(frame) * 0.03f), 600.0f};
            }));
        if (!world.LoadSceneList() || !world.LoadSceneNow(world.SceneList()[1], 1)) {
            error = "level 1 does not load";
            return;
        }
        if (inertTrack) {
            auto keep = [](std::string_view name) {
                for (std::string_view k :
                     {"System", "LevelUi", "CameraRig", "Directional Light", "Crowd", "InfoUnits", "Effect"})
                    if (name == k)
                        return true;
                return name.substr(0, 5) == "Track";
            };
            for (engine::Transform* t : world.FindObjectsOfType<engine::Transform>())
                if (!t->GetParent() && !keep(t->GetGameObject()->GetName()))
                    t->GetGameObject()->SetActive(false);
        }
        world.Tick(kFrame);
        pc = world.FindObjectOfType<PlayerController>();
        if (!pc) {
            error = "level 1 has no crowd";
            return;
        }
        for (BonusBase* gate : world.FindObjectsOfType<BonusBase>())
            gate->SetActive(false);
        pc->AddUnits(units - pc->GetCountUnits());
        MonoDI::Instance()->GetSignalBus().Fire(StartMenu::OnStartLevel{});
        world.Run(30, kFrame);
        start = pc->GetRootMain()->GetPosition();
    }
    ~Level1Run() {
        engine::Input::SetSource(nullptr);
        engine::Input::Reset();
    }

    // Kept out of line so that a profiler can count the measured frames apart from the set-up.
    [[gnu::noinline]] void Frame(long long frame) {
        if (frame % 5 == 0) {
            // Turnover: the front loses a unit, the back gains one.
            if (UnitsLine* front = pc->UnitsLines().empty() ? nullptr : pc->UnitsLines().front().Get())
                if (Unit* u = front->GetLastUnit())
                    u->Kill(false);
            pc->AddUnits(1);
        }
        world.Tick(kFrame);
    }

    void Report(benchmark::State& state) {
        auto& physics = world.GetSystem<engine::PhysicsSystem>();
        state.counters["units"] = pc->GetCountUnits();
        // How far the crowd ran: a crowd that stood still would measure a different frame.
        state.counters["ran"] = glm::length(pc->GetRootMain()->GetPosition() - start);
        state.counters["colliders"] = static_cast<double>(physics.ColliderCount());
        state.counters["dynamic"] = static_cast<double>(physics.DynamicBodyCount());
        state.counters["simulated"] = static_cast<double>(physics.SimulatedBodyCount());
    }

    engine::World world;
    PlayerController* pc = nullptr;
    engine::Vector3 start{0};
    const char* error = nullptr;
};

void RunLevel1(benchmark::State& state, bool inertTrack) {
    Level1Run run(static_cast<int>(state.range(0)), inertTrack);
    if (!run.pc) {
        state.SkipWithError(run.error);
        return;
    }
    long long frame = 0;
    for (auto _ : state)
        run.Frame(++frame);
    run.Report(state);
}

void BM_CrowdFrame(benchmark::State& state) {
    RunLevel1(state, true);
}
void BM_Level1Frame(benchmark::State& state) {
    RunLevel1(state, false);
}

// Two sizes of the running crowd measured against each other. Each size runs in a process of its
// own (a fresh world and heap), and the two run blocks of frames in turns, the order alternating.
// This host's speed drifts by 2x within minutes and differs from one processor to another (its
// neighbours differ), so two separate medians give a ratio that depends on when and where each
// was taken. Both workers are pinned to one processor and a pair is taken back to back, so the
// pair shares the moment and the place. Each block starts with a few untimed frames, so that the
// caches hold what they hold when frames run back to back.
class FrameWorker {
  public:
    FrameWorker(int units, int cpu) {
        int down[2], up[2];
        if (pipe(down) != 0)
            return;
        if (pipe(up) != 0) {
            close(down[0]);
            close(down[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(down[1]);
            close(up[0]);
            Serve(units, cpu, down[0], up[1]);
        }
        close(down[0]);
        close(up[1]);
        toWorker_ = down[1];
        fromWorker_ = up[0];
        double ready = -1;
        ok_ = pid_ > 0 && Receive(ready) && ready >= 0;
    }
    ~FrameWorker() {
        // Closing its request pipe ends the worker.
        if (toWorker_ >= 0)
            close(toWorker_);
        if (fromWorker_ >= 0)
            close(fromWorker_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    FrameWorker(const FrameWorker&) = delete;
    FrameWorker& operator=(const FrameWorker&) = delete;

    bool Ok() const { return ok_; }

    // Milliseconds per frame over `frames` frames, or a negative figure once the worker failed.
    double Block(int frames) {
        double ms = -1;
        if (!ok_ || write(toWorker_, &frames, sizeof frames) != sizeof frames || !Receive(ms))
            ok_ = false;
        return ok_ ? ms : -1;
    }

  private:
    bool Receive(double& value) { return read(fromWorker_, &value, sizeof value) == sizeof value; }

    [[noreturn]] static void Serve(int units, int cpu, int in, int out) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
        // Left to the end of the process: taking down 4,000 units would only cost time.
        auto* run = new Level1Run(units, true);
        long long frame = 0;
        for (int i = 0; run->pc && i < 60; ++i)
            run->Frame(++frame);
        double ms = run->pc ? 0.0 : -1.0;
        int frames = 0;
        while (write(out, &ms, sizeof ms) == sizeof ms && run->pc &&
               read(in, &frames, sizeof frames) == sizeof frames) {
            for (int i = 0; i < 3; ++i)
                run->Frame(++frame);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < frames; ++i)
                run->Frame(++frame);
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                 std::max(frames, 1);
        }
        _exit(0);
    }

    pid_t pid_ = -1;
    int toWorker_ = -1, fromWorker_ = -1;
    bool ok_ = false;
};

void BM_CrowdScale(benchmark::State& state) {
    // The last processor this process may use: the first is where the system's own work tends to go.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed))
            cpus.push_back(c);
    if (cpus.empty())
        cpus.push_back(0);
    FrameWorker small(static_cast<int>(state.range(0)), cpus.back());
    FrameWorker big(static_cast<int>(state.range(1)), cpus.back());
    if (!small.Ok() || !big.Ok()) {
        state.SkipWithError("a worker did not start its level");
        return;
    }
    constexpr int kBlock = 20;
    std::vector<double> ratios, smallMs, bigMs;
    for (auto _ : state) {
        const bool smallFirst = ratios.size() % 2 == 0;
        const double a = smallFirst ? small.Block(kBlock) : -1;
        const double b = big.Block(kBlock);
        const double s = smallFirst ? a : small.Block(kBlock);
        if (s <= 0 || b <= 0) {
            state.SkipWithError("a worker stopped");
            return;
        }
        state.SetIterationTime((s + b) * kBlock * 1e-3);
        ratios.push_back(b / s);
        smallMs.push_back(s);
        bigMs.push_back(b);
    }
    state.counters["ratio"] = bench::Median(ratios);
    state.counters["small_ms"] = bench::Median(smallMs);
    state.counters["big_ms"] = bench::Median(bigMs);
}

// The crowd's own share of a frame: the formation step alone (rows following the lead, units
// easing onto their dots, gap filling), without animation, physics or the rest of the frame.
void BM_FormationStep(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    engine::Log::SetEcho(false);
    {
        engine::World world(engine::WorldSettings{SWL_SOURCE_DIR "/assets", 1});
        if (!world.LoadSceneList() || !world.LoadSceneNow(world.SceneList()[1], 1)) {
            state.SkipWithError("level 1 does not load");
            return;
        }
        world.Tick(kFrame);
        auto* pc = world.FindObjectOfType<PlayerController>();
        pc->AddUnits(units - pc->GetCountUnits());
        Main* main = pc->GetMain();
        engine::Transform* root = pc->GetRootMain();
        long long frame = 0;
        for (auto _ : state) {
            main->UpdatePrevPositions();
            root->SetPosition(root->GetPosition() + root->Forward() * 0.07f);
            main->Move(0.01f * std::sin(static_cast<float>(++frame) * 0.03f));
            pc->MoveUnits(1.0f);
        }
        state.counters["units"] = pc->GetCountUnits();
    }
}

// The floor for BM_Level1Frame: the same per-unit work of a running crowd in flat arrays, with no
// objects, components or hierarchy. The lead advances and steers, each row follows the lead's
// trail and turns to face along it, every unit eases onto its dot in its row (a world matrix and
// a capsule's bounds per unit, an animation clock), and a grid contact pass over the units finds
// the touching pairs and the pairs that began and ended touching. The frame's ratio to this, in
// the same run, is what the object model costs.
void BM_FlatCrowdFrame(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    constexpr int kPerRow = 8;
    constexpr float kSpacing = 0.6f, kRadius = 0.25f, kCell = 1.0f;
    const int rows = (units + kPerRow - 1) / kPerRow;
    struct Row {
        engine::Vector3 pos{0};
        engine::Quaternion rot{1, 0, 0, 0};
    };
    std::vector<Row> row(static_cast<std::size_t>(rows));
    std::vector<engine::Vector3> dot(static_cast<std::size_t>(units)), local(dot.size()), lo(dot.size()),
        hi(dot.size());
    std::vector<engine::Matrix4> world(dot.size());
    std::vector<float> clock(dot.size(), 0.0f);
    for (int i = 0; i < units; ++i) {
        dot[std::size_t(i)] = {(static_cast<float>(i % kPerRow) - kPerRow / 2.0f) * kSpacing, 0, 0};
        local[std::size_t(i)] = dot[std::size_t(i)] + engine::Vector3(0, 0, 0.3f);
    }
    // The lead's trail: rows read the pose it had a few steps back.
    const std::size_t trailLength = static_cast<std::size_t>(rows) * 9 + 1;
    std::vector<Row> trail(trailLength);
    std::size_t head = 0;
    Row lead;
    std::vector<std::uint32_t> cellOf(dot.size()), order(dot.size());
    std::vector<std::uint64_t> pairs, previous, began, ended;
    std::vector<std::uint32_t> counts;
    // The crowd starts strung out behind the lead, as in a running level: the trail is filled
    // by a straight run and every row stands on its point of it.
    for (std::size_t k = 0; k < trailLength; ++k) {
        lead.pos += engine::Vector3(0, 0, 0.07f);
        head = (head + 1) % trailLength;
        trail[head] = lead;
    }
    for (int r = 0; r < rows; ++r)
        row[std::size_t(r)] = trail[(head + trailLength - std::size_t(r) * 9) % trailLength];
    long long frame = 0;
    for (auto _ : state) {
        ++frame;
        const float steer = 0.01f * std::sin(static_cast<float>(frame) * 0.03f);
        lead.rot = glm::normalize(glm::angleAxis(steer, engine::Vector3(0, 1, 0)) * lead.rot);
        lead.pos += lead.rot * engine::Vector3(0, 0, 0.07f);
        head = (head + 1) % trailLength;
        trail[head] = lead;
        for (int r = 0; r < rows; ++r) {
            const Row& target = trail[(head + trailLength - std::size_t(r) * 9) % trailLength];
            Row& w = row[std::size_t(r)];
            const engine::Vector3 d = target.pos - w.pos;
            if (glm::length(d) > 1e-6f) {
                const engine::Quaternion look = engine::math::LookRotation(d);
                if (engine::math::Angle(look, w.rot) > 0.01f)
                    w.rot = look;
            }
            w.pos += d;
        }
        for (std::size_t i = 0; i < dot.size(); ++i) {
            local[i] += (dot[i] - local[i]) * 0.1f;
            const Row& w = row[i / kPerRow];
            world[i] = engine::math::TRS(w.pos, w.rot, engine::Vector3(1)) *
                       engine::math::TRS(local[i], engine::math::Identity(), engine::Vector3(1));
            const engine::Vector3 a(world[i] * engine::Vector4(0, kRadius, 0, 1));
            const engine::Vector3 b(world[i] * engine::Vector4(0, 1.0f - kRadius, 0, 1));
            lo[i] = glm::min(a, b) - engine::Vector3(kRadius);
            hi[i] = glm::max(a, b) + engine::Vector3(kRadius);
            clock[i] += kFrame;
        }
        // Contacts: units binned into a grid on the ground, pairs tested against the 3x3 cells
        // around each, then compared with the last frame's pairs.
        constexpr std::uint32_t kGrid = 64;
        counts.assign(kGrid * kGrid + 1, 0);
        auto cellAt = [&](float x, float z) {
            const auto cx = static_cast<std::uint32_t>(static_cast<int>(std::floor(x / kCell)) & (kGrid - 1));
            const auto cz = static_cast<std::uint32_t>(static_cast<int>(std::floor(z / kCell)) & (kGrid - 1));
            return cz * kGrid + cx;
        };
        for (std::size_t i = 0; i < dot.size(); ++i)
            ++counts[(cellOf[i] = cellAt(lo[i].x, lo[i].z)) + 1];
        for (std::size_t c = 1; c < counts.size(); ++c)
            counts[c] += counts[c - 1];
        std::vector<std::uint32_t> fill(counts.begin(), counts.end() - 1);
        for (std::size_t i = 0; i < dot.size(); ++i)
            order[fill[cellOf[i]]++] = static_cast<std::uint32_t>(i);
        pairs.clear();
        for (std::size_t i = 0; i < dot.size(); ++i) {
            const int cx = static_cast<int>(cellOf[i] % kGrid), cz = static_cast<int>(cellOf[i] / kGrid);
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx) {
                    const std::uint32_t c = static_cast<std::uint32_t>((cz + dz) & int(kGrid - 1)) * kGrid +
                                            static_cast<std::uint32_t>((cx + dx) & int(kGrid - 1));
                    for (std::uint32_t k = counts[c]; k < counts[c + 1]; ++k) {
                        const std::uint32_t j = order[k];
                        if (j <= i)
                            continue;
                        if (lo[i].x <= hi[j].x && lo[j].x <= hi[i].x && lo[i].y <= hi[j].y &&
                            lo[j].y <= hi[i].y && lo[i].z <= hi[j].z && lo[j].z <= hi[i].z)
                            pairs.push_back(std::uint64_t(i) << 32 | j);
                    }
                }
        }
        std::sort(pairs.begin(), pairs.end());
        began.clear();
        ended.clear();
        std::set_difference(pairs.begin(), pairs.end(), previous.begin(), previous.end(),
                            std::back_inserter(began));
        std::set_difference(previous.begin(), previous.end(), pairs.begin(), pairs.end(),
                            std::back_inserter(ended));
        std::swap(pairs, previous);
        benchmark::DoNotOptimize(world.data());
        benchmark::DoNotOptimize(began.size() + ended.size());
        benchmark::ClobberMemory();
    }
    state.counters["units"] = units;
    state.counters["pairs"] = static_cast<double>(previous.size());
}

}  // namespace

BENCHMARK(BM_FlatCrowdFrame)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdFrame)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(1000)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_CrowdScale)->Args({1000, 4000})->UseManualTime()->Iterations(80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Level1Frame)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FormationStep)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
