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
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/Median.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/crowd/Main.h"
#include "game/crowd/PlayerController.h"
#include "game/crowd/UnitsLine.h"
#include "game/flow/StartMenu.h"
#include "game/framework/EnemyPlatformSignal.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/track/BonusBase.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Level 1 loaded, a finger swaying left and right across a tenth of the screen, the crowd grown
// to the size asked, the level started. With `inertTrack`, every object of the level's own track
// is deactivated first, leaving the road, the crowd, its camera, the interface and the systems.
struct Level1Run {
    Level1Run(int units, bool inertTrack, int level = 1)
        : world(engine::WorldSettings{SWL_SOURCE_DIR "/assets", 1}) {
        engine::Log::SetEcho(false);
        engine::Screen::SetSize(1080, 1920);
        engine::Input::SetSource(
            std::make_shared<engine::FunctionInput>([](long long frame, engine::InputFrame& s) {
                s.pointerHeld = true;
                s.pointerPressedSinceLast = frame == 1;
                s.pointerPosition = {540.0f + 100.0f * std::sin(static_cast<float>(frame) * 0.03f), 600.0f};
            }));
        if (!world.LoadSceneList() || static_cast<int>(world.SceneList().size()) <= level ||
            !world.LoadSceneNow(world.SceneList()[static_cast<std::size_t>(level)], level)) {
            error = "the level does not load";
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

    // A frame of a measured window, apart from the untimed ones for a profiler.
    [[gnu::noinline]] void WindowFrame() { world.Tick(kFrame); }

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
// A fixed window of the whole level, frames 700 to 1,000 from its start. Losses are made good at the back of
// the column between frames (untimed), so that the window measures N living units throughout, and each window
// runs on a world of its own, brought to the window's first frame untimed.
constexpr long long kWindowFrom = 700, kWindowTo = 1000;

void BM_Level1Frame(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    std::unique_ptr<Level1Run> run;
    long long frame = 0;
    double alive = 0, lowest = units;
    long long timed = 0;
    const auto keep = [&] {
        if (const int lost = units - run->pc->GetCountUnits(); lost > 0)
            run->pc->AddUnits(lost);
    };
    std::int64_t steps = 0;
    for (auto _ : state) {
        if (!run || frame == kWindowTo) {
            state.PauseTiming();
            run.reset();
            run = std::make_unique<Level1Run>(units, false);
            if (!run->pc) {
                state.SkipWithError(run->error);
                return;
            }
            // The set-up ran the first frames after the start.
            for (frame = 30; frame < kWindowFrom; ++frame) {
                keep();
                run->world.Tick(kFrame);
            }
            state.ResumeTiming();
        }
        const int count = run->pc->GetCountUnits();
        if (count < units) {
            state.PauseTiming();
            keep();
            state.ResumeTiming();
        }
        lowest = std::min(lowest, static_cast<double>(count));
        alive += run->pc->GetCountUnits();
        ++timed;
        const std::int64_t before = engine::Time::State().fixedStepCount;
        run->WindowFrame();
        steps += engine::Time::State().fixedStepCount - before;
        ++frame;
    }
    if (run)
        run->Report(state);
    // Units alive on average over the measured frames, and the fewest seen before a top-up.
    state.counters["units"] = timed ? alive / static_cast<double>(timed) : 0;
    state.counters["fewest"] = lowest;
    state.counters["steps"] = timed ? static_cast<double>(steps) / static_cast<double>(timed) : 0;
}

// The frames after a crowd's first platform fight, when the units that fell at the front leave
// gaps all through the column and the crowd re-forms: the 300 frames after the first platform's
// end, on the first level of the campaign with an enemy platform (gates inert), N units
// throughout (losses made good between frames, untimed).
constexpr int kFightLevel = 2;
constexpr long long kAfterFight = 300;

void BM_AfterFightFrame(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    struct Ends {
        int n = 0;
        void On(const ::EnemyPlatformSignal& s) { n += s.isStart ? 0 : 1; }
    };
    std::unique_ptr<Ends> ends;
    std::unique_ptr<Level1Run> run;
    long long left = 0;
    const auto keep = [&] {
        if (const int lost = units - run->pc->GetCountUnits(); lost > 0)
            run->pc->AddUnits(lost);
    };
    for (auto _ : state) {
        if (left == 0) {
            state.PauseTiming();
            run.reset();
            ends = std::make_unique<Ends>();
            run = std::make_unique<Level1Run>(units, false, kFightLevel);
            if (!run->pc) {
                state.SkipWithError(run->error);
                return;
            }
            MonoDI::Instance()->GetSignalBus().Sub(ends.get(), &Ends::On);
            for (int i = 0; ends->n == 0; ++i) {
                if (i == 60 * 120) {
                    state.SkipWithError("no platform fight ended in two minutes of the level");
                    return;
                }
                keep();
                run->world.Tick(kFrame);
            }
            left = kAfterFight;
            state.ResumeTiming();
        }
        if (run->pc->GetCountUnits() < units) {
            state.PauseTiming();
            keep();
            state.ResumeTiming();
        }
        run->WindowFrame();
        --left;
    }
    if (run)
        run->Report(state);
}

// The floor for the level's frames: the game's own formation and per-unit work of a running
// crowd in flat arrays, with no objects, components or hierarchy. It contains:
// - the lead advancing at the crowd's running speed (4 m/s) and steering;
// - the column of rows of three (dots at 0 and +-0.35 m across), each row easing toward the row
//   ahead (the front row toward the lead) by the lead's travel over the diameter, as the game's
//   formation step does, and turning to face it;
// - per unit: easing onto its dot, its world matrix (its row's rotation, its own origin), its
//   capsule's bounds (radius 0.13, height 0.7) and its animation clock;
// - a contact pass over the units: a grid sized to the crowd each frame (it never wraps, however
//   long the column), each pair of neighbouring cells searched once, the touching pairs kept in
//   order and compared with the last frame's for the pairs that began and ended touching.
// The level's frame against this, in the same run, is what the object model costs.
class FlatCrowd {
  public:
    explicit FlatCrowd(int units)
        : rows_((units + kPerRow - 1) / kPerRow),
          row_(static_cast<std::size_t>(rows_)),
          rowWorld_(row_.size()),
          local_(static_cast<std::size_t>(units), engine::Vector3(0, 0, 0.3f)),
          lo_(local_.size()),
          hi_(local_.size()),
          world_(local_.size()),
          clock_(local_.size(), 0.0f),
          cellOf_(local_.size()),
          order_(local_.size()) {
        // The column stands one diameter a row behind the lead, as the game builds it.
        for (int r = 0; r < rows_; ++r)
            row_[std::size_t(r)].pos = engine::Vector3(0, 0, -kDiameter * static_cast<float>(r + 1));
    }

    [[gnu::noinline]] void Frame() {
        ++frame_;
        const engine::Vector3 before = lead_.pos;
        const float steer = 0.01f * std::sin(static_cast<float>(frame_) * 0.03f);
        lead_.rot = glm::normalize(glm::angleAxis(steer, engine::Vector3(0, 1, 0)) * lead_.rot);
        lead_.pos += lead_.rot * engine::Vector3(0, 0, kSpeed * kFrame);
        const float m = glm::length(lead_.pos - before);
        const float t = (m > kDiameter ? m - kDiameter : m) / kDiameter;
        const float f = std::clamp(t, 0.0f, 1.0f);
        engine::Vector3 target = lead_.pos;
        for (std::size_t r = 0; r < row_.size(); ++r) {
            Row& w = row_[r];
            const engine::Vector3 d = target - w.pos;
            if (glm::length(d) >= 1e-6f) {
                const engine::Quaternion look = engine::math::LookRotation(d);
                if (engine::math::Angle(look, w.rot) > 0.01f)
                    w.rot = look;
            }
            w.pos += d * f;
            target = w.pos;
            rowWorld_[r] = glm::mat3_cast(w.rot);
        }
        const float ease = std::clamp(std::min(0.3f * t, 0.1f), 0.0f, 1.0f);
        for (std::size_t i = 0; i < local_.size(); ++i) {
            const std::size_t r = i / kPerRow;
            const glm::mat3& rot = rowWorld_[r];
            local_[i] -= local_[i] * ease;
            const engine::Vector3 origin = row_[r].pos + rot * (kDots[i % kPerRow] + local_[i]);
            engine::Matrix4& m4 = world_[i];
            m4[0] = engine::Vector4(rot[0], 0);
            m4[1] = engine::Vector4(rot[1], 0);
            m4[2] = engine::Vector4(rot[2], 0);
            m4[3] = engine::Vector4(origin, 1);
            const engine::Vector3 a = origin + rot[1] * kRadius;
            const engine::Vector3 b = origin + rot[1] * (kHeight - kRadius);
            lo_[i] = glm::min(a, b) - engine::Vector3(kRadius);
            hi_[i] = glm::max(a, b) + engine::Vector3(kRadius);
            clock_[i] += kFrame;
        }
        Contacts();
        benchmark::DoNotOptimize(world_.data());
        benchmark::DoNotOptimize(began_.size() + ended_.size());
        benchmark::ClobberMemory();
    }

    int Units() const { return static_cast<int>(local_.size()); }
    std::size_t Pairs() const { return previous_.size(); }

  private:
    void Contacts() {
        // The grid covers the crowd's footprint this frame; a shape is binned by its low corner,
        // and every shape is narrower than a cell, so a touching pair lies in one cell or two
        // neighbouring ones.
        engine::Vector3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (std::size_t i = 0; i < lo_.size(); ++i) {
            lo = glm::min(lo, lo_[i]);
            hi = glm::max(hi, lo_[i]);
        }
        const auto w = static_cast<std::uint32_t>((hi.x - lo.x) / kCell) + 1;
        const auto h = static_cast<std::uint32_t>((hi.z - lo.z) / kCell) + 1;
        counts_.assign(std::size_t(w) * h + 1, 0);
        for (std::size_t i = 0; i < lo_.size(); ++i) {
            const auto cx = std::min(static_cast<std::uint32_t>((lo_[i].x - lo.x) / kCell), w - 1);
            const auto cz = std::min(static_cast<std::uint32_t>((lo_[i].z - lo.z) / kCell), h - 1);
            ++counts_[(cellOf_[i] = cz * w + cx) + 1];
        }
        for (std::size_t c = 1; c < counts_.size(); ++c)
            counts_[c] += counts_[c - 1];
        fill_.assign(counts_.begin(), counts_.end() - 1);
        for (std::size_t i = 0; i < lo_.size(); ++i)
            order_[fill_[cellOf_[i]]++] = static_cast<std::uint32_t>(i);
        pairs_.clear();
        const auto touch = [&](std::uint32_t i, std::uint32_t j) {
            if (lo_[i].x <= hi_[j].x && lo_[j].x <= hi_[i].x && lo_[i].y <= hi_[j].y &&
                lo_[j].y <= hi_[i].y && lo_[i].z <= hi_[j].z && lo_[j].z <= hi_[i].z)
                pairs_.push_back(std::uint64_t(std::min(i, j)) << 32 | std::max(i, j));
        };
        for (std::uint32_t c = 0; c + 1 < counts_.size(); ++c) {
            const std::uint32_t cx = c % w, cz = c / w;
            for (std::uint32_t k = counts_[c]; k < counts_[c + 1]; ++k) {
                const std::uint32_t i = order_[k];
                for (std::uint32_t l = k + 1; l < counts_[c + 1]; ++l)
                    touch(i, order_[l]);
                // Half of the neighbours: each pair of cells is searched from one side only.
                const auto other = [&](std::uint32_t x, std::uint32_t z) {
                    if (x >= w || z >= h)
                        return;
                    const std::uint32_t n = z * w + x;
                    for (std::uint32_t l = counts_[n]; l < counts_[n + 1]; ++l)
                        touch(i, order_[l]);
                };
                other(cx + 1, cz);
                other(cx, cz + 1);
                other(cx + 1, cz + 1);
                other(cx - 1, cz + 1);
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
    }

    static constexpr int kPerRow = 3;
    static constexpr float kDiameter = 0.35f, kSpeed = 4.0f, kRadius = 0.13f, kHeight = 0.7f, kCell = 0.5f;
    static inline const engine::Vector3 kDots[kPerRow] = {{0, 0, 0}, {-0.35f, 0, 0}, {0.35f, 0, 0}};
    struct Row {
        engine::Vector3 pos{0};
        engine::Quaternion rot{1, 0, 0, 0};
    };
    int rows_;
    std::vector<Row> row_;
    std::vector<glm::mat3> rowWorld_;
    std::vector<engine::Vector3> local_, lo_, hi_;
    std::vector<engine::Matrix4> world_;
    std::vector<float> clock_;
    Row lead_;
    std::vector<std::uint32_t> cellOf_, order_, counts_, fill_;
    std::vector<std::uint64_t> pairs_, previous_, began_, ended_;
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
BENCHMARK(BM_Level1Frame)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kWindowTo - kWindowFrom);
BENCHMARK(BM_AfterFightFrame)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(kAfterFight);
BENCHMARK(BM_FormationStep)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
