// Level 1 played to its end headless by the steering bot: a good player beats the
// boss, a poor one (the worse gate of every group) loses to it.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include "../crowd/CrowdFixtures.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/crowd/CameraController.h"
#include "game/crowd/Player.h"
#include "game/crowd/PlayerController.h"
#include "game/framework/MonoDI.h"
#include "game/framework/MutantSignal.h"
#include "game/sim/AutoPilot.h"
#include "game/track/Mutant.h"

namespace {

// Plays level 1 headless to its end, once for each mode of the bot, and checks what was announced
// on the way. PlayLevel1 builds the world, loads the scene, subscribes a Listener to the signal
// bus and ticks; the callbacks write into an Outcome, which outlives the world, and the tests
// assert on that alone. Whatever depends on live scene objects must therefore be read inside a
// callback, since the world is gone when the Outcome is returned.
struct Outcome {
    std::vector<FinishLevelHandler::FinishSignal> finishes;
    std::vector<std::string> order;  ///< camera requests and level ends, in order
    std::vector<CameraControllerSignal> cameras;
    bool engaged = false;
    bool bossBeaten = false;
    // Stays -1 until the first boss signal that is not a death.
    int crowdAtFinish = -1;
    int healthAtEnd = 0;
    /// What the last camera request aimed at when the level ended.
    bool aimedAtMegaUnit = false;
    bool aimedAtSomething = false;
};

// Holds bare pointers, so both must be set before the first signal arrives; PlayLevel1 fills them
// in before it subscribes.
struct Listener {
    Outcome* out = nullptr;
    PlayerController* pc = nullptr;
    void OnFinish(const FinishLevelHandler::FinishSignal& s) {
        out->finishes.push_back(s);
        out->order.push_back("Finish");
        out->healthAtEnd = PlayerController::Health;
        // With no camera request so far both aim flags stay false, and back() is not called on an
        // empty vector.
        if (!out->cameras.empty()) {
            engine::Transform* aim = out->cameras.back().target.Get();
            Unit* mega = PlayerController::_lastUnit.Get();
            out->aimedAtSomething = aim != nullptr;
            // Both pointers are tested first so that a missing aim and a missing mega unit, both
            // null, do not count as a match.
            out->aimedAtMegaUnit = aim && mega && aim == mega->GetTransform();
        }
    }
    void OnCamera(const CameraControllerSignal& s) {
        out->cameras.push_back(s);
        out->order.push_back("Camera");
    }
    void OnMutant(const MutantSignal& s) {
        // A death only marks the boss as beaten. Of the other signals just the first counts, so
        // later ones cannot overwrite the crowd size with a smaller one from the middle of the
        // fight.
        if (s.isDied) {
            out->bossBeaten = true;
        } else if (!out->engaged) {
            out->engaged = true;
            out->crowdAtFinish = pc->GetCountUnits();
        }
    }
};

Outcome PlayLevel1(bool pickWorse) {
    Outcome out;
    engine::Log::SetEcho(false);
    engine::Input::Reset();
    engine::Screen::SetSize(1080, 1920);
    {
        engine::World world(engine::WorldSettings{testsupport::SourcePath("assets"), 5});
        // The checks here are EXPECT, not ASSERT, because a fatal assertion needs a function that
        // returns void.
        EXPECT_TRUE(world.LoadSceneList());
        auto bot = AutoPilot::Install();
        // Set before the scene loads, so that one mode holds from the first gate on.
        bot->pickWorse = pickWorse;
        EXPECT_TRUE(world.LoadSceneNow(world.SceneList()[1], 1));
        Listener listener;
        listener.out = &out;
        listener.pc = world.FindObjectOfType<PlayerController>();
        EXPECT_NE(listener.pc, nullptr);
        SignalBus& bus = MonoDI::Instance()->GetSignalBus();
        bus.Sub(&listener, &Listener::OnFinish);
        bus.Sub(&listener, &Listener::OnCamera);
        bus.Sub(&listener, &Listener::OnMutant);
        // Gives up after 7200 frames, 120 simulated seconds. The finish list is then still empty
        // unless the extra ticks fill it, and the tests' check for exactly one finish fails.
        for (int frame = 0; frame < 60 * 120 && out.finishes.empty(); ++frame)
            world.Tick(1.0f / 60.0f);
        // A little more: a second level end must not follow.
        for (int frame = 0; frame < 60 * 3; ++frame)
            world.Tick(1.0f / 60.0f);
        // Done inside the block, while the bot and the listener still exist.
        engine::Input::SetSource(nullptr);
        world.NewScene();
    }
    engine::Input::Reset();
    engine::Log::SetEcho(true);
    return out;
}

TEST(Level1End, AGoodRunBeatsTheBossAndWinsItsHealthInPoints) {
    const Outcome out = PlayLevel1(false);
    ASSERT_TRUE(out.engaged) << "the crowd never reached the finish";
    EXPECT_GT(out.crowdAtFinish, 50);
    EXPECT_TRUE(out.bossBeaten);
    ASSERT_EQ(out.finishes.size(), 1u);
    const auto& end = out.finishes[0];
    EXPECT_TRUE(end.IsWin);
    EXPECT_TRUE(end.ShowPoints);
    EXPECT_GT(out.healthAtEnd, 0);
    EXPECT_EQ(end.AmountOfPoints, out.healthAtEnd * Player::pointForUnit);
    // The finish view is aimed at the mega unit just before the win is announced.
    ASSERT_GE(out.order.size(), 2u);
    // The log should end in Camera, Finish. A single camera request in the extra three seconds
    // would move Finish to this place and fail the check.
    EXPECT_EQ(out.order[out.order.size() - 2], "Camera");
    EXPECT_EQ(out.cameras.back().state, CameraController::State::Finish);
    EXPECT_TRUE(out.aimedAtMegaUnit);
}

TEST(Level1End, APoorRunReachesTheBossAndLosesToIt) {
    const Outcome out = PlayLevel1(true);
    ASSERT_TRUE(out.engaged) << "the poor run should still reach the finish";
    EXPECT_GT(out.crowdAtFinish, 0);
    EXPECT_LT(out.crowdAtFinish, 20);
    EXPECT_FALSE(out.bossBeaten);
    ASSERT_EQ(out.finishes.size(), 1u);
    const auto& end = out.finishes[0];
    EXPECT_FALSE(end.IsWin);
    // A loss still shows the points, but there are none to show.
    EXPECT_EQ(end.AmountOfPoints, 0);
    EXPECT_TRUE(end.ShowPoints);
    EXPECT_LE(out.healthAtEnd, 0);
    ASSERT_GE(out.order.size(), 2u);
    EXPECT_EQ(out.order[out.order.size() - 2], "Camera");
    EXPECT_EQ(out.cameras.back().state, CameraController::State::Finish);
    // Aimed at the marker left where the boss stands.
    EXPECT_TRUE(out.aimedAtSomething);
    // A null aim would pass this check too, so it means something only together with the one
    // above.
    EXPECT_FALSE(out.aimedAtMegaUnit);
}

}  // namespace
