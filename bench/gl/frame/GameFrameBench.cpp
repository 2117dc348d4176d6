// Whole frames of level 1 as a window would play them, on the machine's GL (Mesa's llvmpipe
// without a GPU; LIBGL_ALWAYS_SOFTWARE=1 forces it) at 1280x720: the game's tick (input, physics,
// animation, the crowd) with its render, the wait for the GL to finish, and a read-back of the
// frame standing in for the copy a software swap makes to show it. The gates are made inert, and
// the frames measured are a fixed window of the level, frames 700 to 1,000 from its start: by
// then the whole column runs on the road (a crowd grown at the start stands strung out behind
// it), and the window holds a hazard, the jump and the landing. Losses are made good at the back
// between frames (untimed), so the crowd keeps its size throughout.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/gl/Context.h"
#include "engine/gl/Gl.h"
#include "engine/gl/SceneRenderer.h"
#include "game/crowd/PlayerController.h"
#include "game/flow/StartMenu.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/track/BonusBase.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr float kFrame = 1.0f / 60.0f;
constexpr long long kWindowFrom = 700, kWindowTo = 1000;

void BM_Level1WholeFrame(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    engine::Log::SetEcho(false);
    engine::gl::OffscreenContext context;
    if (!context.Create(kWidth, kHeight)) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    // A finger swaying left and right across a tenth of the screen.
    engine::Input::SetSource(
        std::make_shared<engine::FunctionInput>([](long long frame, engine::InputFrame& s) {
            s.pointerHeld = true;
            s.pointerPressedSinceLast = frame == 1;
            s.pointerPosition = {640.0f + 64.0f * std::sin(static_cast<float>(frame) * 0.03f), 400.0f};
        }));
    std::vector<std::uint8_t> shown(static_cast<std::size_t>(kWidth) * kHeight * 4);
    {
        engine::World world(engine::WorldSettings{SWL_SOURCE_DIR "/assets", 1});
        // The renderer is a system of the world that draws once it exists (as the app's loop does).
        auto& renderer = world.GetSystem<engine::gl::SceneRenderer>();
        if (!world.LoadSceneList() || !world.LoadSceneNow(world.SceneList()[1], 1)) {
            state.SkipWithError("level 1 does not load");
            return;
        }
        world.Tick(kFrame);
        auto* pc = world.FindObjectOfType<PlayerController>();
        if (!pc) {
            state.SkipWithError("level 1 has no crowd");
            return;
        }
        for (BonusBase* gate : world.FindObjectsOfType<BonusBase>())
            gate->SetActive(false);
        pc->AddUnits(units - pc->GetCountUnits());
        const int added = pc->GetCountUnits();
        const auto keep = [&] {
            if (const int lost = added - pc->GetCountUnits(); lost > 0)
                pc->AddUnits(lost);
        };
        MonoDI::Instance()->GetSignalBus().Fire(StartMenu::OnStartLevel{});
        // The frames before the window build the programs and bring the crowd onto the road.
        for (long long i = 0; i < kWindowFrom; ++i) {
            keep();
            world.Tick(kFrame);
            context.Finish();
        }
        for (auto _ : state) {
            if (pc->GetCountUnits() < added) {
                state.PauseTiming();
                keep();
                state.ResumeTiming();
            }
            world.Tick(kFrame);
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
        }
        if (const char* png = std::getenv("SWL_BENCH_PNG"))
            context.WritePng(png);
        const engine::gl::RenderStats& s = renderer.LastFrame();
        state.counters["units_at_start"] = added;
        state.counters["units"] = pc->GetCountUnits();
        state.counters["bodies"] = s.bodies;
        state.counters["draws"] = s.drawCalls;
        renderer.ReleaseGl();
    }
    engine::Input::SetSource(nullptr);
    engine::Input::Reset();
}

}  // namespace

BENCHMARK(BM_Level1WholeFrame)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kWindowTo - kWindowFrom)
    ->UseRealTime();
BENCHMARK_MAIN();
