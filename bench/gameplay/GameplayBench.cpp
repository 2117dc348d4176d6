// Whole frames of level 1, headless, with the crowd running in formation: rows
// following the lead, a steady turnover at the front (a unit dies, one joins at
// the back) so that gaps open and fill, and the contacts of the units that move
// up. The gates are made inert so that the crowd keeps its size for the whole
// measurement.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/crowd/Main.h"
#include "game/crowd/PlayerController.h"
#include "game/crowd/UnitsLine.h"
#include "game/flow/StartMenu.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/track/BonusBase.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void BM_Level1Frame(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    engine::Log::SetEcho(false);
    engine::Screen::SetSize(1080, 1920);
    // A finger swaying left and right across a tenth of the screen.
    engine::Input::SetSource(
        std::make_shared<engine::FunctionInput>([](long long frame, engine::InputFrame& s) {
            s.pointerHeld = true;
            s.pointerPressedSinceLast = frame == 1;
            s.pointerPosition = {540.0f + 100.0f * std::sin(static_cast<float>(frame) * 0.03f), 600.0f};
        }));
    {
        engine::World world(engine::WorldSettings{SWL_SOURCE_DIR "/assets", 1});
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
        MonoDI::Instance()->GetSignalBus().Fire(StartMenu::OnStartLevel{});
        world.Run(30, kFrame);

        long long frame = 0;
        for (auto _ : state) {
            if (++frame % 5 == 0) {
                // Turnover: the front loses a unit, the back gains one.
                if (UnitsLine* front = pc->UnitsLines().empty() ? nullptr : pc->UnitsLines().front().Get())
                    if (Unit* u = front->GetLastUnit())
                        u->Kill(false);
                pc->AddUnits(1);
            }
            world.Tick(kFrame);
        }
        state.counters["units"] = pc->GetCountUnits();
    }
    engine::Input::SetSource(nullptr);
    engine::Input::Reset();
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

}  // namespace

BENCHMARK(BM_Level1Frame)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FormationStep)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
