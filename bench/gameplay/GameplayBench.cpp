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
#include <functional>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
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

// The floor for BM_Level1Frame: the same per-unit work of a running crowd in flat arrays, with no
// objects, components or hierarchy. The lead advances and steers, each row follows the lead's
// trail and turns to face along it, every unit eases onto its dot in its row (a world matrix and
// a capsule's bounds per unit, an animation clock), and a grid contact pass over the units finds
// the touching pairs and the pairs that began and ended touching. The frame's ratio to this, in
// the same run, is what the object model costs.
class FlatCrowd {
  public:
    explicit FlatCrowd(int units)
        : units_(units),
          rows_((units + kPerRow - 1) / kPerRow),
          row_(static_cast<std::size_t>(rows_)),
          dot_(static_cast<std::size_t>(units)),
          local_(dot_.size()),
          lo_(dot_.size()),
          hi_(dot_.size()),
          world_(dot_.size()),
          clock_(dot_.size(), 0.0f),
          trailLength_(static_cast<std::size_t>(rows_) * 9 + 1),
          trail_(trailLength_),
          cellOf_(dot_.size()),
          order_(dot_.size()) {
        for (int i = 0; i < units; ++i) {
            dot_[std::size_t(i)] = {(static_cast<float>(i % kPerRow) - kPerRow / 2.0f) * kSpacing, 0, 0};
            local_[std::size_t(i)] = dot_[std::size_t(i)] + engine::Vector3(0, 0, 0.3f);
        }
        // The crowd starts strung out behind the lead, as in a running level: the trail is filled
        // by a straight run and every row stands on its point of it.
        for (std::size_t k = 0; k < trailLength_; ++k) {
            lead_.pos += engine::Vector3(0, 0, 0.07f);
            head_ = (head_ + 1) % trailLength_;
            trail_[head_] = lead_;
        }
        for (int r = 0; r < rows_; ++r)
            row_[std::size_t(r)] = trail_[(head_ + trailLength_ - std::size_t(r) * 9) % trailLength_];
    }

    void Frame() {
        ++frame_;
        const float steer = 0.01f * std::sin(static_cast<float>(frame_) * 0.03f);
        lead_.rot = glm::normalize(glm::angleAxis(steer, engine::Vector3(0, 1, 0)) * lead_.rot);
        lead_.pos += lead_.rot * engine::Vector3(0, 0, 0.07f);
        head_ = (head_ + 1) % trailLength_;
        trail_[head_] = lead_;
        for (int r = 0; r < rows_; ++r) {
            const Row& target = trail_[(head_ + trailLength_ - std::size_t(r) * 9) % trailLength_];
            Row& w = row_[std::size_t(r)];
            const engine::Vector3 d = target.pos - w.pos;
            if (glm::length(d) > 1e-6f) {
                const engine::Quaternion look = engine::math::LookRotation(d);
                if (engine::math::Angle(look, w.rot) > 0.01f)
                    w.rot = look;
            }
            w.pos += d;
        }
        for (std::size_t i = 0; i < dot_.size(); ++i) {
            local_[i] += (dot_[i] - local_[i]) * 0.1f;
            const Row& w = row_[i / kPerRow];
            world_[i] = engine::math::TRS(w.pos, w.rot, engine::Vector3(1)) *
                        engine::math::TRS(local_[i], engine::math::Identity(), engine::Vector3(1));
            const engine::Vector3 a(world_[i] * engine::Vector4(0, kRadius, 0, 1));
            const engine::Vector3 b(world_[i] * engine::Vector4(0, 1.0f - kRadius, 0, 1));
            lo_[i] = glm::min(a, b) - engine::Vector3(kRadius);
            hi_[i] = glm::max(a, b) + engine::Vector3(kRadius);
            clock_[i] += kFrame;
        }
        // Contacts: units binned into a grid on the ground, pairs tested against the 3x3 cells
        // around each, then compared with the last frame's pairs.
        constexpr std::uint32_t kGrid = 64;
        counts_.assign(kGrid * kGrid + 1, 0);
        auto cellAt = [&](float x, float z) {
            const auto cx = static_cast<std::uint32_t>(static_cast<int>(std::floor(x / kCell)) & (kGrid - 1));
            const auto cz = static_cast<std::uint32_t>(static_cast<int>(std::floor(z / kCell)) & (kGrid - 1));
            return cz * kGrid + cx;
        };
        for (std::size_t i = 0; i < dot_.size(); ++i)
            ++counts_[(cellOf_[i] = cellAt(lo_[i].x, lo_[i].z)) + 1];
        for (std::size_t c = 1; c < counts_.size(); ++c)
            counts_[c] += counts_[c - 1];
        std::vector<std::uint32_t> fill(counts_.begin(), counts_.end() - 1);
        for (std::size_t i = 0; i < dot_.size(); ++i)
            order_[fill[cellOf_[i]]++] = static_cast<std::uint32_t>(i);
        pairs_.clear();
        for (std::size_t i = 0; i < dot_.size(); ++i) {
            const int cx = static_cast<int>(cellOf_[i] % kGrid), cz = static_cast<int>(cellOf_[i] / kGrid);
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx) {
                    const std::uint32_t c = static_cast<std::uint32_t>((cz + dz) & int(kGrid - 1)) * kGrid +
                                            static_cast<std::uint32_t>((cx + dx) & int(kGrid - 1));
                    for (std::uint32_t k = counts_[c]; k < counts_[c + 1]; ++k) {
                        const std::uint32_t j = order_[k];
                        if (j <= i)
                            continue;
                        if (lo_[i].x <= hi_[j].x && lo_[j].x <= hi_[i].x && lo_[i].y <= hi_[j].y &&
                            lo_[j].y <= hi_[i].y && lo_[i].z <= hi_[j].z && lo_[j].z <= hi_[i].z)
                            pairs_.push_back(std::uint64_t(i) << 32 | j);
                    }
                }
        }
        std::sort(pairs_.begin(), pairs_.end());
        began_.clear();
        ended_.clear();
        std::set_difference(pairs_.begin(), pairs_.end(), previous_.begin(), previous_.end(),
                            std::back_inserter(began_));
        std::set_difference(previous_.begin(), previous_.end(), pairs_.begin(), pairs_.end(),
                            std::back_inserter(ended_));
        std::swap(pairs_, previous_);
        benchmark::DoNotOptimize(world_.data());
        benchmark::DoNotOptimize(began_.size() + ended_.size());
        benchmark::ClobberMemory();
    }

    int Units() const { return units_; }
    std::size_t Pairs() const { return previous_.size(); }

  private:
    static constexpr int kPerRow = 8;
    static constexpr float kSpacing = 0.6f, kRadius = 0.25f, kCell = 1.0f;
    struct Row {
        engine::Vector3 pos{0};
        engine::Quaternion rot{1, 0, 0, 0};
    };
    int units_;
    int rows_;
    std::vector<Row> row_;
    std::vector<engine::Vector3> dot_, local_, lo_, hi_;
    std::vector<engine::Matrix4> world_;
    std::vector<float> clock_;
    // The lead's trail: rows read the pose it had a few steps back.
    std::size_t trailLength_;
    std::vector<Row> trail_;
    std::size_t head_ = 0;
    Row lead_;
    std::vector<std::uint32_t> cellOf_, order_;
    std::vector<std::uint64_t> pairs_, previous_, began_, ended_;
    std::vector<std::uint32_t> counts_;
    long long frame_ = 0;
};

// Two sizes of the running crowd measured against each other. Each size runs in a process of its
// own (a fresh world and heap), and the two run blocks of frames in turns, the order alternating.
// This host's speed drifts by 2x within minutes and differs from one processor to another (its
// neighbours differ), so two separate medians give a ratio that depends on when and where each
// was taken. Both workers are pinned to one processor and a pair is taken back to back, so the
// pair shares the moment and the place. Each block starts with a few untimed frames, so that the
// caches hold what they hold when frames run back to back.
class FrameWorker {
  public:
    /// `flat`: the flat-array crowd instead of the level.
    FrameWorker(int units, int cpu, bool flat = false) {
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
            Serve(units, flat, cpu, down[0], up[1]);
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

    [[noreturn]] static void Serve(int units, bool flat, int cpu, int in, int out) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
        // Left to the end of the process: taking down 4,000 units would only cost time.
        std::function<void()> frame;
        bool ok = true;
        if (flat) {
            auto* crowd = new FlatCrowd(units);
            frame = [crowd] { crowd->Frame(); };
        } else {
            auto* run = new Level1Run(units, true);
            ok = run->pc != nullptr;
            frame = [run, n = 0LL]() mutable { run->Frame(++n); };
        }
        for (int i = 0; ok && i < 60; ++i)
            frame();
        double ms = ok ? 0.0 : -1.0;
        int frames = 0;
        while (write(out, &ms, sizeof ms) == sizeof ms && ok &&
               read(in, &frames, sizeof frames) == sizeof frames) {
            for (int i = 0; i < 3; ++i)
                frame();
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < frames; ++i)
                frame();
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
    // The flat-array floor's own pair, taken right after each pair of levels on the same
    // processor: it has none of the object model's memory, so its ratio is what the work and the
    // host's state at that moment make of growing the crowd, and the level's ratio beyond it is
    // what the object model adds.
    FrameWorker flatSmall(static_cast<int>(state.range(0)), cpus.back(), true);
    FrameWorker flatBig(static_cast<int>(state.range(1)), cpus.back(), true);
    if (!small.Ok() || !big.Ok() || !flatSmall.Ok() || !flatBig.Ok()) {
        state.SkipWithError("a worker did not start its crowd");
        return;
    }
    constexpr int kBlock = 20;
    // Blocks of both sizes in turns, the order alternating from one pair to the next; milliseconds
    // per frame of the small and the big, or negative figures once a worker stopped.
    auto pair = [&](FrameWorker& lo, FrameWorker& hi, bool loFirst) {
        const double a = loFirst ? lo.Block(kBlock) : -1;
        const double b = hi.Block(kBlock);
        const double s = loFirst ? a : lo.Block(kBlock);
        return std::pair{s, b};
    };
    std::vector<double> ratios, smallMs, bigMs, flatRatios;
    for (auto _ : state) {
        const bool smallFirst = ratios.size() % 2 == 0;
        const auto [s, b] = pair(small, big, smallFirst);
        const auto [fs, fb] = pair(flatSmall, flatBig, smallFirst);
        if (s <= 0 || b <= 0 || fs <= 0 || fb <= 0) {
            state.SkipWithError("a worker stopped");
            return;
        }
        state.SetIterationTime((s + b) * kBlock * 1e-3);
        ratios.push_back(b / s);
        smallMs.push_back(s);
        bigMs.push_back(b);
        flatRatios.push_back(fb / fs);
    }
    state.counters["ratio"] = bench::Median(ratios);
    state.counters["small_ms"] = bench::Median(smallMs);
    state.counters["big_ms"] = bench::Median(bigMs);
    state.counters["flat_ratio"] = bench::Median(flatRatios);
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

void BM_FlatCrowdFrame(benchmark::State& state) {
    FlatCrowd flat(static_cast<int>(state.range(0)));
    for (auto _ : state)
        flat.Frame();
    state.counters["units"] = flat.Units();
    state.counters["pairs"] = static_cast<double>(flat.Pairs());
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
