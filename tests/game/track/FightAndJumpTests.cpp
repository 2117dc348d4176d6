// Fights against enemies that take more than one hit, jumps on stretches that run in any direction,
// and the crowd's carry past a platform once the fight is won: each played by the crowd of the
// crowd's pre-built objects on a small track built in code.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TrackFixtures.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/crowd/Main.h"
#include "game/flow/StartMenu.h"
#include "game/framework/EnemyPlatformSignal.h"
#include "game/framework/FlySignal.h"
#include "game/framework/TurnSignal.h"
#include "game/track/Coin.h"
#include "game/track/Enemy.h"
#include "game/track/EnemyPlatform.h"
#include "game/track/Fly.h"
#include "game/track/Turn.h"
#include "support/TestSupport.h"

using namespace crowdtest;
using engine::Vector3;

using namespace tracktest;

// --- Enemies with more than one hit point ---------------------------------------------------------

TEST_F(TrackTest, AToughEnemyTradesAHitWithEveryUnitThatTouchesItUntilItFalls) {
    Load("", Platform(2, {0, 0, 30}, 3));
    EnemyPlatform* platform = world.FindObjectOfType<EnemyPlatform>();
    Enemy* e0 = platform->Enemies()[0].Get();
    Enemy* e1 = platform->Enemies()[1].Get();
    std::vector<Unit*> units = CrowdUnits();
    ASSERT_GE(units.size(), 4u);
    e0->OnCollisionEnter(Touch(*e1));
    EXPECT_FALSE(e0->IsActivate()) << "another enemy is no opponent";
    EXPECT_EQ(e0->GetHP(), 3);
    for (int k = 0; k < 3; ++k) {
        e0->OnCollisionEnter(Touch(*units[static_cast<std::size_t>(k)]));
        EXPECT_TRUE(units[static_cast<std::size_t>(k)]->IsDied()) << k;
        EXPECT_EQ(e0->GetHP(), 2 - k) << k;
    }
    EXPECT_TRUE(e0->IsActivate());
    EXPECT_TRUE(e0->IsDied());
    e0->OnCollisionEnter(Touch(*units[3]));
    EXPECT_FALSE(units[3]->IsDied()) << "a fallen enemy strikes no more";
    Frame();
    EXPECT_EQ(pc->GetCountUnits(), 6);
    EXPECT_EQ(platform->GetCount(), 1);
}

TEST_F(TrackTest, TwoToughFightersInTouchTradeBlowsUntilOneFalls) {
    Load("", Platform(1, {0, 0, 30}, 3));
    Enemy* enemy = world.FindObjectOfType<EnemyPlatform>()->Enemies()[0].Get();
    engine::Ref<Unit> unit(CrowdUnits()[0]);
    unit->hp = 2;
    enemy->OnCollisionEnter(Touch(*unit));
    EXPECT_EQ(unit->GetHP(), 1);
    EXPECT_EQ(enemy->GetHP(), 2);
    // They stay in touch: the next blow follows after a short pause, not at once.
    Frame();
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->GetHP(), 1);
    Frame(30);
    EXPECT_FALSE(unit) << "the second blow killed the unit";
    EXPECT_EQ(enemy->GetHP(), 1);
    Frame(60);
    EXPECT_EQ(enemy->GetHP(), 1) << "nothing to strike once the opponent is gone";

    // The next unit that touches it takes its last hit point.
    Unit* other = CrowdUnits()[0];
    other->hp = 3;
    enemy->OnCollisionEnter(Touch(*other));
    EXPECT_TRUE(enemy->IsDied());
    EXPECT_EQ(other->GetHP(), 2);
}

TEST_F(TrackTest, AToughEnemyLetsGoOfAUnitThatLeavesIt) {
    Load("", Platform(1, {0, 0, 30}, 3));
    Enemy* enemy = world.FindObjectOfType<EnemyPlatform>()->Enemies()[0].Get();
    Unit* unit = CrowdUnits()[0];
    unit->hp = 3;
    enemy->OnCollisionEnter(Touch(*unit));
    enemy->OnCollisionExit(Touch(*unit));
    Frame(120);
    EXPECT_EQ(unit->GetHP(), 2);
    EXPECT_EQ(enemy->GetHP(), 2);
}

// A whole fight, played by the physics: the platform's enemies run at the crowd and every contact
// costs one hit point on each side, so the fight ends when one side's hit points are spent.
TEST_F(TrackTest, AFightAgainstToughEnemiesEndsWithHitPointsTradedOneForOne) {
    struct Case {
        int crowd, crowdHp, enemies, enemyHp;
        bool win;
        int hpLeft;  // the crowd's hit points after a won fight
    };
    for (const Case c : {Case{9, 1, 2, 3, true, 3}, Case{12, 2, 2, 3, true, 18}, Case{10, 1, 4, 3, false, 0},
                         Case{9, 3, 3, 1, true, 24}}) {
        SCOPED_TRACE(fmt::format("{} units of {} hp against {} enemies of {} hp", c.crowd, c.crowdHp,
                                 c.enemies, c.enemyHp));
        world.NewScene();
        rec.Clear();
        Load(R"({"type": "PlayerController", "fields": {"_speed": 6}})",
             Platform(c.enemies, {0, 0, 5}, c.enemyHp));
        Resize(c.crowd);
        for (Unit* u : CrowdUnits())
            u->hp = c.crowdHp;
        Platforms platforms;
        bus->Sub(&platforms, &Platforms::On);
        bus->Fire(StartMenu::OnStartLevel{});
        for (int i = 0; i < 60 * 15 && !platforms.Ended() && rec.finishes.empty(); ++i)
            Frame();
        if (!c.win) {
            ASSERT_EQ(rec.finishes.size(), 1u) << "the crowd is spent: the level is lost";
            EXPECT_FALSE(rec.finishes[0].IsWin);
            EXPECT_FALSE(platforms.Ended());
            continue;
        }
        ASSERT_TRUE(platforms.Ended()) << "the fight must end";
        Frame();
        EXPECT_EQ(CrowdHitPoints(), c.hpLeft);
        EXPECT_TRUE(rec.finishes.empty());
        const float z = Root()->GetPosition().z;
        Frame(120);
        EXPECT_GT(Root()->GetPosition().z, z + 3) << "the crowd runs on";
    }
}

// --- Jumps on stretches in every direction --------------------------------------------------------

// A flight path handed over directly: the lead follows the arc's height and its run along the
// ramp's direction, and keeps its own sideways place across it.
TEST_F(TrackTest, AJumpFollowsItsArcAlongTheRampsDirection) {
    struct Case {
        Vector3 along, side;
    };
    for (const Case c : {Case{{0, 0, 1}, {1, 0, 0}}, Case{{1, 0, 0}, {0, 0, -1}}, Case{{-1, 0, 0}, {0, 0, 1}},
                         Case{{0, 0, -1}, {-1, 0, 0}}}) {
        SCOPED_TRACE(fmt::format("along ({}, {}, {})", c.along.x, c.along.y, c.along.z));
        world.NewScene();
        Load(R"({"type": "PlayerController", "fields": {"_speed": 6}})");
        Root()->SetForward(c.along);
        Lead().GetTransform()->SetLocalPosition({0.5f, 0, 0});
        const Vector3 start = Lead().GetTransform()->GetPosition();
        std::vector<Vector3> path;
        for (int i = 0; i < 5; ++i)
            path.push_back(c.along * (1.0f + static_cast<float>(i)) +
                           Vector3(0, i == 0 || i == 4 ? 0 : 1, 0));
        bus->Fire(FlySignal(path, 16));
        for (int k = 0; k < 4; ++k) {
            Frame();
            const Vector3 at = Lead().GetTransform()->GetPosition();
            EXPECT_NEAR(at.y, path[static_cast<std::size_t>(k)].y, 1e-4f) << k;
            EXPECT_NEAR(glm::dot(at, c.along), glm::dot(path[static_cast<std::size_t>(k)], c.along), 1e-4f)
                << k;
            EXPECT_NEAR(glm::dot(at, c.side), glm::dot(start, c.side), 1e-4f) << k;
        }
        Frame(30);
        const Vector3 at = Lead().GetTransform()->GetPosition();
        EXPECT_GT(glm::dot(at, c.along), glm::dot(path[4], c.along)) << "straight on";
        EXPECT_NEAR(glm::dot(at, c.side), glm::dot(start, c.side), 1e-3f);
    }
}

// Steering in the air moves the lead across the ramp's direction, wherever the ramp faces.
TEST_F(TrackTest, SteeringInTheAirMovesTheLeadAcrossTheRamp) {
    Load();
    Root()->SetForward({1, 0, 0});
    std::vector<Vector3> path;
    for (int i = 0; i < 20; ++i)
        path.push_back({static_cast<float>(i), 1, 0});
    input->Press({540, 500});
    Frame();
    bus->Fire(FlySignal(path, 2));
    Frame();
    const Vector3 before = Lead().GetTransform()->GetPosition();
    // sensitivityFly 2 on a screen 1080 wide: 540 pixels is a step of 1, to the right of +x (-z).
    input->MoveTo({input->next.pointerPosition.x + 540, 500});
    Frame();
    const Vector3 after = Lead().GetTransform()->GetPosition();
    EXPECT_NEAR(after.z, before.z - 1, 1e-4f);
    EXPECT_NEAR(Lead().GetTransform()->GetLocalPosition().x, 1, 1e-4f);
}

// The crowd runs through a quarter turn and then over a jump ramp that faces the new direction: it
// must clear the gap, land and run on along the new stretch with every unit.
TEST_F(TrackTest, AJumpAfterAQuarterTurnLandsOnTheNewStretch) {
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "right" : "left");
        world.NewScene();
        rec.Clear();
        const float s = right ? 1.0f : -1.0f;
        // The corner at z 10; the new stretch runs along s * x from (3 s, 0, 10).
        const std::string extra = Placed(right ? "TurnRight" : "TurnLeft", "Turn", {0, 0, 10}) + "," +
                                  Placed("JumpRamp", "Jump", {s * 8, 0, 10}, s * 90);
        Load(R"({"type": "PlayerController", "fields": {"_speed": 6}})", extra);
        const int crowd = pc->GetCountUnits();
        bus->Fire(StartMenu::OnStartLevel{});
        Frame(60 * 7);
        EXPECT_EQ(world.FindObjectOfType<Fly>(), nullptr) << "the ramp fired";
        EXPECT_TRUE(rec.finishes.empty());
        EXPECT_EQ(pc->GetCountUnits(), crowd) << "nobody fell into the gap";
        const Vector3 root = Root()->GetPosition();
        EXPECT_GT(s * root.x, 8 + 12 + 3) << "landed and ran on";
        EXPECT_NEAR(root.z, 10, 0.05f) << "on the new stretch";
        const Vector3 lead = Lead().GetTransform()->GetPosition();
        EXPECT_NEAR(lead.z, 10, 0.5f);
        testsupport::ExpectNear(Root()->Forward(), {s, 0, 0}, 1e-4f);
    }
}

// --- The carry past a beaten platform -------------------------------------------------------------

// Whatever lies in the stretch the crowd is carried over after a fight is met, not jumped: the carry
// stops short of the first track element in it, and the run then meets it as usual.
TEST_F(TrackTest, TheCarryAfterAFightStopsShortOfWhatLiesAheadAndTheRunMeetsIt) {
    struct Case {
        std::string name, element;
        float at;  // where its volume starts along +z
        std::function<bool(TrackTest&)> met;
    };
    const Case cases[] = {
        {"turn", Placed("TurnRight", "Turn", {0, 0, 20}), 16.75f,
         [](TrackTest& t) { return t.Root()->Forward().x > 0.99f; }},
        {"jump", Placed("JumpRamp", "Jump", {0, 0, 20}), 19.75f,
         [](TrackTest& t) { return t.world.FindObjectOfType<Fly>() == nullptr; }},
        {"gates",
         R"({"name": "Gates", "position": [0, 0, 25], "components": [{"type": "RootBonus"}], "children": [
            {"name": "Left", "position": [-1.3, 0, 0], "children": [{"prefab": "prefabs/Appendor.json",
              "overrides": [{"type": "Appendor", "fields": {"_count": 5}}]}]},
            {"name": "Right", "position": [1.3, 0, 0], "children": [{"prefab": "prefabs/Factor.json",
              "overrides": [{"type": "Factor", "fields": {"_count": 2}}]}]}]})",
         24.9f, [](TrackTest& t) { return t.pc->GetCountUnits() > 9; }},
        {"coin", Placed("Coin", "Coin", {0, 0, 30}), 29.65f,
         [](TrackTest& t) {
             // A taken coin goes away.
             const Coin* coin = t.world.FindObjectOfType<Coin>();
             return !coin || coin->IsTaken();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.NewScene();
        rec.Clear();
        Load(R"({"type": "PlayerController", "fields": {"_speed": 6}})",
             Platform(1, {0, 0, 80}, 1) + "," + c.element);
        EnemyPlatform* platform = world.FindObjectOfType<EnemyPlatform>();
        // The charge left the units spread up to 25 from the track point: a carry of 40 by the rule.
        FightEndingSpread(platform, 25.0f);
        const float z = Root()->GetPosition().z;
        EXPECT_LT(z, c.at - 0.15f) << "the lead stops before the element";
        EXPECT_GT(z, c.at - 2.0f) << "and no farther back than needed";
        Frame(60 * 4);
        EXPECT_TRUE(c.met(*this)) << "the run meets it";
        EXPECT_TRUE(rec.finishes.empty());
    }
}

// Nothing ahead: the carry is the rule's, twice the farthest unit's distance.
TEST_F(TrackTest, AFreeStretchKeepsTheWholeCarry) {
    Load("", Platform(1, {0, 0, 80}, 1) + "," + Placed("TurnRight", "Turn", {0, 0, 45}));
    EnemyPlatform* platform = world.FindObjectOfType<EnemyPlatform>();
    // A front row lost in the fight leaves the lead a spacing ahead of the track point, in the way of
    // the rays that look ahead; it is the crowd's own and stops nothing.
    for (int k = -4; k <= 4; ++k) {
        const float x = 0.25f * static_cast<float>(k);
        world.NewScene();
        Load("", Platform(1, {0, 0, 80}, 1) + "," + Placed("TurnRight", "Turn", {0, 0, 45}));
        platform = world.FindObjectOfType<EnemyPlatform>();
        Lead().GetTransform()->SetLocalPosition({x, 0, 0.35f});
        engine::Physics::SyncTransforms();
        FightEndingSpread(platform, 10.0f);
        EXPECT_NEAR(Root()->GetPosition().z, 20, 1e-3f) << x;
        EXPECT_NEAR(Lead().GetTransform()->GetLocalPosition().x, x, 1e-4f);
    }
    world.NewScene();
    Load("", Platform(1, {0, 0, 80}, 1) + "," + Placed("TurnRight", "Turn", {0, 0, 45}));
    platform = world.FindObjectOfType<EnemyPlatform>();
    FightEndingSpread(platform, 10.0f);
    EXPECT_NEAR(Root()->GetPosition().z, 20, 1e-3f);
}

// --- A unit that dies where gap filling finds it ----------------------------------------------------

// A hazard's or an enemy's blow kills a unit in the middle of a frame; it goes away only at the
// frame's end. Gap filling in the same frame must not move it up into the row ahead: that row would
// keep it listed after it is gone, count it for ever and, with nothing seated, aim the enemies at the
// world's origin, so a fight could never end.
TEST_F(TrackTest, GapFillingLeavesADyingUnitWhereItIs) {
    Load();
    ASSERT_EQ(RowCounts(), (std::vector<int>{3, 3, 3}));
    Seated(0, 0)->Died(false, true);
    Frame();
    ASSERT_EQ(RowCounts(), (std::vector<int>{2, 3, 3}));
    ASSERT_EQ(Seated(0, 0), nullptr);
    Unit* dying = Seated(1, 0);
    ASSERT_NE(dying, nullptr);
    dying->Died(false, true);
    pc->MoveUnits(1.0f);
    Frame();
    int living = 0;
    for (const auto& r : pc->UnitsLines())
        for (const auto& u : r->GetUnits()) {
            EXPECT_TRUE(u) << "a row lists a unit that is gone";
            living += u ? 1 : 0;
        }
    EXPECT_EQ(pc->GetCountUnits(), 7);
    EXPECT_EQ(living, 7);
    // The next step fills the front row's empty dot from the row behind, with a living unit.
    pc->MoveUnits(1.0f);
    ASSERT_NE(Seated(0, 0), nullptr);
    EXPECT_FALSE(Seated(0, 0)->IsDied());
    EXPECT_NE(pc->GetFirstUnit(), Vector3(0));
}

// The front row's first unit is the enemies' aim: a unit dying on the front row's first dot is not it.
TEST_F(TrackTest, TheCrowdsAimSkipsAUnitThatHasJustDied) {
    Load();
    Unit* first = Seated(0, 0);
    Unit* second = Seated(0, 1);
    ASSERT_NE(second, nullptr);
    first->Died(false, true);
    testsupport::ExpectNear(pc->GetFirstUnit(), second->GetTransform()->GetPosition());
}
