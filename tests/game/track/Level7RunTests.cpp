// The hand-made level (level 7: every kind of track element on a short track) played headless by the steering
// bot through every element of its track, checking what each element did to the crowd.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/crowd/Main.h"
#include "game/crowd/Player.h"
#include "game/crowd/PlayerController.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/framework/EnemyPlatformSignal.h"
#include "game/framework/FlySignal.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/framework/TriggerPlayerConrollerSignal.h"
#include "game/framework/TurnSignal.h"
#include "game/framework/UnitSignal.h"
#include "game/sim/AutoPilot.h"
#include "game/track/Coin.h"
#include "game/track/DropTrigger.h"
#include "game/track/Enemy.h"
#include "game/track/EnemyPlatform.h"
#include "game/track/Move.h"
#include "game/track/Rotate.h"
#include "support/TestSupport.h"

namespace {

/// Scene index of the hand-made level that holds every kind of track element.
int HandMadeLevel(const engine::World& world) {
    const auto& list = world.SceneList();
    const auto it = std::find(list.begin(), list.end(), "scenes/Level7.json");
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

/// What the track did, as the bus and the crowd tell it.
struct Journal {
    PlayerController* pc = nullptr;
    std::vector<std::pair<bool, int>> platform;  // (isStart, crowd size then)
    std::vector<FlySignal> jumps;
    int countAtJump = -1, countAtLanding = -1;
    std::vector<engine::Vector3> landings;
    std::vector<TurnSignal> turns;
    std::vector<FinishLevelHandler::FinishSignal> finishes;
    int enemiesDied = 0, unitsDied = 0;

    void OnPlatform(const EnemyPlatformSignal& s) { platform.emplace_back(s.isStart, pc->GetCountUnits()); }
    void OnFly(const FlySignal& s) {
        jumps.push_back(s);
        countAtJump = pc->GetCountUnits();
    }
    void OnLanding(const TriggerPlayerConrollerSignal& s) {
        landings.push_back(s.position);
        countAtLanding = pc->GetCountUnits();
    }
    void OnTurn(const TurnSignal& s) { turns.push_back(s); }
    void OnFinish(const FinishLevelHandler::FinishSignal& s) { finishes.push_back(s); }
    void OnUnit(const UnitSignal& s) {
        const Unit* u = s.unit.Raw();
        if (s.unit && s.unit->GetComponent<Enemy>())
            ++enemiesDied;
        else if (u)
            ++unitsDied;
    }
};

// The crowd's size while the lead is within `span` of a point along the track (in the track point's
// frame), to see what passing an element cost.
struct Window {
    engine::Ref<engine::Transform> at;
    float before = 0, after = 0;
    int first = -1, last = -1;
    void Sample(PlayerController& pc) {
        if (!at)
            return;
        const float z = pc.GetRootMain()->InverseTransformPoint(at->GetPosition()).z;
        if (z < before && z > -after) {
            if (first < 0)
                first = pc.GetCountUnits();
            last = pc.GetCountUnits();
        }
    }
};

}  // namespace

TEST(Level7Run, TheBotPlaysEveryElementOfTheTrack) {
    engine::Log::SetEcho(false);
    engine::Input::Reset();
    engine::Screen::SetSize(1080, 1920);
    {
        engine::World world(engine::WorldSettings{testsupport::SourcePath("assets"), 3});
        ASSERT_TRUE(world.LoadSceneList());
        auto bot = AutoPilot::Install();
        ASSERT_TRUE(world.LoadSceneNow(world.SceneList().at(HandMadeLevel(world)), HandMadeLevel(world)));
        auto* pc = world.FindObjectOfType<PlayerController>();
        ASSERT_NE(pc, nullptr);
        Journal j;
        j.pc = pc;
        SignalBus& bus = MonoDI::Instance()->GetSignalBus();
        bus.Sub(&j, &Journal::OnPlatform);
        bus.Sub(&j, &Journal::OnFly);
        bus.Sub(&j, &Journal::OnLanding);
        bus.Sub(&j, &Journal::OnTurn);
        bus.Sub(&j, &Journal::OnFinish);
        bus.Sub(&j, &Journal::OnUnit);

        world.Tick(1.0f / 60.0f);  // the container starts every behaviour
        engine::Ref<EnemyPlatform> platform(world.FindObjectOfType<EnemyPlatform>());
        ASSERT_TRUE(platform);
        const int enemies = platform->GetCount();
        std::vector<engine::Ref<Enemy>> enemyRefs = platform->Enemies();
        const std::size_t coins = world.FindObjectsOfType<Coin>().size();
        auto* drop = world.FindObjectOfType<DropTrigger>();
        ASSERT_NE(drop, nullptr);
        // Hazards are passed from 3 before to 10 after (the crowd's tail).
        Window moving{engine::Ref<engine::Transform>(world.FindObjectOfType<Move>()->GetTransform()), 3, 10};
        Window rotating{engine::Ref<engine::Transform>(world.FindObjectOfType<Rotate>()->GetTransform()), 3,
                        10};
        engine::Transform* end = world.Find("Gates6")->GetTransform();

        float highest = 0, widest = 0;
        bool passedEnd = false;
        for (int frame = 0; frame < 60 * 60 && !passedEnd && j.finishes.empty(); ++frame) {
            world.Tick(1.0f / 60.0f);
            // Each hazard on its own stretch of track.
            if (j.turns.empty())
                moving.Sample(*pc);
            if (j.turns.size() == 1)
                rotating.Sample(*pc);
            engine::Transform* lead = pc->GetMain()->GetTransform();
            if (!j.jumps.empty() && j.landings.empty()) {
                highest = std::max(highest, lead->GetPosition().y);
                widest = std::max(widest, std::fabs(lead->GetLocalPosition().x));
            }
            passedEnd = pc->GetRootMain()->InverseTransformPoint(end->GetPosition()).z < -6;
        }
        EXPECT_TRUE(passedEnd) << "the crowd runs the whole track";
        EXPECT_TRUE(j.finishes.empty()) << "and is not lost on the way";

        // The platform: announced, fought one for one while the crowd's units had one hit point,
        // then ended and gone with every enemy.
        ASSERT_EQ(j.platform.size(), 2u);
        EXPECT_TRUE(j.platform[0].first);
        EXPECT_FALSE(j.platform[1].first);
        EXPECT_EQ(j.platform[0].second - j.platform[1].second, enemies);
        EXPECT_EQ(j.enemiesDied, enemies);
        EXPECT_FALSE(platform) << "the platform removes its behaviour at its end";
        for (const auto& e : enemyRefs)
            EXPECT_FALSE(e) << "every enemy is gone";

        // Coins: every one taken, once, and both crowd levels reached in play: every unit, old or
        // made by a gate since, has the last level's size.
        EXPECT_TRUE(world.FindObjectsOfType<Coin>().empty());
        EXPECT_EQ(Player::Coin, static_cast<int>(coins));
        EXPECT_EQ(Player::LVL(), 2);
        for (const auto& r : pc->UnitsLines())
            for (const auto& u : r->GetUnits())
                EXPECT_NEAR(u->GetTransform()->GetLocalScale().x, 1.3f, 1e-3f);

        // The hazards were passed without a loss.
        EXPECT_GT(moving.first, 0);
        EXPECT_EQ(moving.first, moving.last);
        EXPECT_GT(rotating.first, 0);
        EXPECT_EQ(rotating.first, rotating.last);

        // The jump: one arc, flown high and steered within its limit, landed where the landing
        // stands, the drop zone switched off, nobody lost in the air.
        ASSERT_EQ(j.jumps.size(), 1u);
        EXPECT_GT(j.jumps[0].position.size(), 20u);
        EXPECT_GT(highest, 2.0f);
        EXPECT_LT(widest, j.jumps[0].limitOfset);
        ASSERT_EQ(j.landings.size(), 1u);
        EXPECT_FALSE(drop->GetGameObject()->ActiveSelf());
        EXPECT_EQ(j.countAtLanding, j.countAtJump);

        // The turns: right onto +x, then left back onto +z, the run going on along the new way.
        ASSERT_EQ(j.turns.size(), 2u);
        testsupport::ExpectNear(j.turns[0].direction, {1, 0, 0}, 1e-4f);
        testsupport::ExpectNear(j.turns[1].direction, {0, 0, 1}, 1e-4f);
        testsupport::ExpectNear(pc->GetRootMain()->Forward(), {0, 0, 1}, 1e-4f);
        EXPECT_NEAR(pc->GetRootMain()->GetPosition().x, end->GetPosition().x, 1e-3f);

        EXPECT_EQ(pc->GetCountUnits(), 79);
        engine::Input::SetSource(nullptr);
    }
    engine::Input::Reset();
    engine::Log::SetEcho(true);
}
