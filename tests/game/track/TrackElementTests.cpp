// Enemy platforms, coins, hazards, landings, drop zones and the shared death effect, met by the
// crowd of the crowd's pre-built objects.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "TrackFixtures.h"
#include "engine/core/Transform.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Graphic.h"
#include "game/crowd/CameraController.h"
#include "game/crowd/Main.h"
#include "game/crowd/Player.h"
#include "game/flow/StartMenu.h"
#include "game/framework/EnemyPlatformSignal.h"
#include "game/framework/HazardSignal.h"
#include "game/framework/MutantSignal.h"
#include "game/sim/AutoPilot.h"
#include "game/track/Coin.h"
#include "game/track/DropTrigger.h"
#include "game/track/Effect.h"
#include "game/track/Enemy.h"
#include "game/track/EnemyPlatform.h"
#include "game/track/InfoEnemy.h"
#include "game/track/InfoUnits.h"
#include "game/track/Move.h"
#include "game/track/Rotate.h"
#include "game/track/TriggerAnimation.h"
#include "game/track/TriggerPlayerConroller.h"
#include "support/TestSupport.h"

using namespace crowdtest;

using namespace tracktest;

// The formation repeats in groups of three: one in the middle, then one half a spacing to its
// right and one to its left. Each new group starts a full spacing behind the middle of the one
// before.
TEST_F(TrackTest, SevenEnemiesStandInRowsOfThreeBehindTheFirst) {
    Load("", Platform(7, {0, 0, 10}));
    EnemyPlatform* platform = FindPlatform();
    ASSERT_EQ(platform->GetCount(), 7);
    std::vector<engine::Vector3> p;
    for (const auto& e : platform->Enemies())
        p.push_back(e->GetTransform()->GetPosition());
    // Facing the crowd (-z): right is -x, behind is +z.
    const float d = 0.35f;
    testsupport::ExpectNear(p[0], {0, 0, 10});
    testsupport::ExpectNear(p[1], p[0] + engine::Vector3(-d * 0.5f, 0, 0));
    testsupport::ExpectNear(p[2], p[0] + engine::Vector3(d * 0.5f, 0, 0));
    // Index 3 opens the second row and is placed from p[0], and index 6 opens the third from p[3].
    // An incomplete last row simply ends after its middle enemy.
    testsupport::ExpectNear(p[3], p[0] + engine::Vector3(0, 0, d));
    testsupport::ExpectNear(p[4], p[3] + engine::Vector3(-d * 0.5f, 0, 0));
    testsupport::ExpectNear(p[5], p[3] + engine::Vector3(d * 0.5f, 0, 0));
    testsupport::ExpectNear(p[6], p[3] + engine::Vector3(0, 0, d));
    // The crowd's target is the place of the first enemy, at the front and in the middle.
    testsupport::ExpectNear(platform->GetTarget(), p[0]);
}

TEST_F(TrackTest, FiveUnitsAgainstEightEnemiesLoseTheLevelAndTheRestGoIdle) {
    Load(R"({"type": "PlayerController", "fields": {"_speed": 6}})", Platform(8, {0, 0, 4}));
    // Units and enemies with one hit point fall in pairs, so 5 against 8 leaves no unit and 3
    // enemies. That is where the counts below come from.
    Resize(5);
    EnemyPlatform* platform = FindPlatform();
    bus->Fire(StartMenu::OnStartLevel{});
    // The loop stops at the recorded finish. Eight seconds of frames are only an upper bound, so a
    // fight that never ends fails the next check instead of hanging the run.
    for (int i = 0; i < 60 * 8 && rec.finishes.empty(); ++i)
        Frame();
    ASSERT_EQ(rec.finishes.size(), 1u);
    EXPECT_FALSE(rec.finishes[0].IsWin);
    EXPECT_EQ(pc->GetCountUnits(), 0);
    // After a lost level the platform stays with its survivors, unlike a beaten one, which removes
    // its behaviour.
    ASSERT_TRUE(engine::Alive(platform));
    EXPECT_EQ(platform->GetCount(), 3);
    // The survivors are examined one frame after the finish, when their agents are off and they
    // stand in the idle state.
    Frame();
    for (const auto& e : platform->Enemies()) {
        EXPECT_FALSE(e->GetAgent()->IsEnabled());
        EXPECT_EQ(e->GetState(), Unit::State::Idie);
    }
    // The fight was announced to the camera with the platform's framing target.
    ASSERT_FALSE(rec.cameras.empty());
    // The camera gets signals for other states too, so the fight is looked for anywhere in the
    // record and not at a fixed place.
    bool fight = false;
    for (const auto& c : rec.cameras)
        fight = fight || c.state == CameraController::State::Fight;
    EXPECT_TRUE(fight);
}

TEST_F(TrackTest, EightUnitsAgainstFiveEnemiesEndThePlatformAndTheRunGoesOn) {
    Load(R"({"type": "PlayerController", "fields": {"_speed": 6}})", Platform(5, {0, 0, 4}));
    Resize(8);
    // The platform is destroyed during this test. The reference then tests as false, where a plain
    // pointer would be left pointing at a removed object.
    engine::Ref<EnemyPlatform> platform(FindPlatform());
    engine::GameObject* label = world.Find("Canvas");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponentInChildren<engine::Text>()->GetText(), "5");
    std::vector<EnemyPlatformSignal> ends;
    struct Sink {
        std::vector<EnemyPlatformSignal>* out;
        void On(const EnemyPlatformSignal& s) { out->push_back(s); }
    } sink{&ends};
    bus->Sub(&sink, &Sink::On);
    bus->Fire(StartMenu::OnStartLevel{});
    // Two signals are awaited, the start and the end of the fight, again with eight seconds as the
    // upper bound.
    for (int i = 0; i < 60 * 8 && ends.size() < 2; ++i)
        Frame();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_TRUE(ends[0].isStart);
    EXPECT_FALSE(ends[1].isStart);
    Frame();
    EXPECT_FALSE(platform) << "the platform removes its behaviour at its end";
    // Five pairs have fallen, so 8 - 5 = 3 units remain.
    EXPECT_EQ(pc->GetCountUnits(), 3);
    EXPECT_FALSE(label->ActiveSelf());
    EXPECT_TRUE(rec.finishes.empty());
    // The crowd re-forms and runs on.
    const float z = pc->GetRootMain()->GetPosition().z;
    // Two seconds at speed 6 would cover 12 units, but the crowd spends about the first second
    // regrouping. The check asks for a little over 3, which shows that the run resumed without
    // fixing the exact moment.
    Frame(120);
    EXPECT_GT(pc->GetRootMain()->GetPosition().z, z + 3);
    // Units that failed to come back to the lead after the charge would be left behind by the run
    // and exceed this distance.
    for (Unit* u : CrowdUnits())
        EXPECT_LT(engine::math::Distance(u->GetTransform()->GetPosition(),
                                         pc->GetMain()->GetTransform()->GetPosition()),
                  3.0f);
}

TEST_F(TrackTest, AnEnemyFightsOnlyCrowdUnitsAndUntilItsHitPointsAreSpent) {
    // The last argument gives each enemy 2 hit points, so an enemy can take two units with it
    // before it falls.
    Load("", Platform(2, {0, 0, 30}, 2));
    EnemyPlatform* platform = FindPlatform();
    Enemy* e0 = platform->Enemies()[0].Get();
    Enemy* e1 = platform->Enemies()[1].Get();
    std::vector<Unit*> units = CrowdUnits();
    // Another enemy is no opponent.
    e0->OnCollisionEnter(Touch(*e1));
    EXPECT_FALSE(e0->IsActivate());
    // A contact costs the unit its life and the enemy one hit point. The enemy becomes active at
    // the first contact, and being active must not stop it from fighting again while it has hit
    // points left.
    e0->OnCollisionEnter(Touch(*units[0]));
    EXPECT_TRUE(e0->IsActivate());
    EXPECT_EQ(e0->GetHP(), 1) << "two hit points: the enemy survives its first contact";
    EXPECT_TRUE(units[0]->IsDied());
    e0->OnCollisionEnter(Touch(*units[1]));
    EXPECT_TRUE(units[1]->IsDied()) << "and fights the next unit that touches it";
    EXPECT_TRUE(e0->IsDied());
    // The contact comes in the same frame as the enemy's death, when its object can still be
    // touched. The handler has to refuse it, or one enemy would take a third unit.
    e0->OnCollisionEnter(Touch(*units[2]));
    EXPECT_FALSE(units[2]->IsDied()) << "a fallen enemy strikes no more";
    Frame();
    // Two of the nine units have fallen, and one of the two enemies.
    EXPECT_EQ(pc->GetCountUnits(), 7);
    EXPECT_EQ(platform->GetCount(), 1);
}

TEST_F(TrackTest, TheLeadReenteringThePlatformStartsNoSecondFight) {
    Load("", Platform(3, {0, 0, 30}));
    EnemyPlatform* platform = FindPlatform();
    int starts = 0;
    struct Sink {
        int* n;
        void On(const EnemyPlatformSignal& s) { *n += s.isStart ? 1 : 0; }
    } sink{&starts};
    bus->Sub(&sink, &Sink::On);
    platform->OnTriggerEnter(*CrowdUnits()[0]->GetComponent<engine::Collider>());
    EXPECT_EQ(starts, 0) << "a crowd unit is not the lead";
    // Two entries within a frame and one in the next cover both ways a repeat can arrive. They are
    // direct calls that bypass the disabled collider, so the platform's own state must hold the
    // count at one.
    platform->OnTriggerEnter(LeadCollider());
    platform->OnTriggerEnter(LeadCollider());
    Frame();
    platform->OnTriggerEnter(LeadCollider());
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(platform->IsFighting());
    EXPECT_FALSE(platform->GetComponent<engine::Collider>()->IsEnabled());
}

TEST_F(TrackTest, AfterAFightTheTrackPointJumpsTwiceTheFarthestUnitAtMostForty) {
    struct Case {
        float spread;
        float jump;
    };
    // The jump is twice the distance of the farthest unit, capped: 2 * 6 = 12, 2 * 3 = 6, and 2 *
    // 25 = 50 is cut to 40.
    for (const Case c : {Case{6, 12}, Case{3, 6}, Case{25, 40}}) {
        world.NewScene();
        rec.Clear();
        Load("", Platform(1, {0, 0, 80}));
        EnemyPlatform* platform = FindPlatform();
        engine::Transform* root = pc->GetRootMain();
        engine::Transform* lead = pc->GetMain()->GetTransform();
        // The fight is opened and closed by hand-made signals, so no unit dies and no charge moves
        // the crowd. The distances set below are then exactly those that the end signal meets.
        bus->Fire(EnemyPlatformSignal(true, engine::Ref<EnemyPlatform>(platform)));
        // The sideways offset shows later that the end of the fight puts the lead back in the
        // middle of the track point.
        lead->SetLocalPosition({0.7f, 0, 0});
        // The charge left the units spread about; the farthest at `spread` from the track point.
        std::vector<Unit*> units = CrowdUnits();
        // The units stand in even steps along z. The first is on the track point and the last
        // exactly at the full spread, as its fraction is 1.
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i]->GetTransform()->SetPosition(
                root->GetPosition() + engine::Vector3(0, 0, c.spread * float(i) / float(units.size() - 1)));
        const engine::Vector3 before = root->GetPosition();
        bus->Fire(EnemyPlatformSignal(false, engine::Ref<EnemyPlatform>(platform)));
        // No frame runs between the signal and this check, so the jump is made at once and is not
        // mixed with any running.
        testsupport::ExpectNear(root->GetPosition(), before + engine::Vector3(0, 0, c.jump), 1e-3f);
        testsupport::ExpectNear(lead->GetLocalPosition(), {0, 0, 0}, 1e-4f);
        EXPECT_EQ(lead->GetParent(), root);
        ASSERT_FALSE(rec.cameras.empty());
        EXPECT_EQ(rec.cameras.back().state, CameraController::State::TargetGrpop);
    }
}

TEST_F(TrackTest, AnEndSignalOfADestroyedPlatformIsIgnored) {
    Load("", Platform(1, {0, 0, 80}));
    EnemyPlatform* platform = FindPlatform();
    engine::Ref<EnemyPlatform> ref(platform);
    // The component is gone after the frame, so the signal carries a reference that no longer
    // leads to a platform. The track point must then stay where it is, without the carry that
    // follows a real fight.
    engine::Destroy(platform);
    Frame();
    const engine::Vector3 before = pc->GetRootMain()->GetPosition();
    bus->Fire(EnemyPlatformSignal(false, ref));
    testsupport::ExpectNear(pc->GetRootMain()->GetPosition(), before);
}

TEST_F(TrackTest, AnEmptyPlatformEndedByADeathElsewhereStartsNoSecondSequence) {
    // The crowd runs, or fights another platform, when a unit dies: the empty platform far ahead
    // ends at that death, and the crowd must go on with the one sequence it was in.
    for (const bool fighting : {false, true}) {
        SCOPED_TRACE(fighting ? "fighting" : "running");
        world.NewScene();
        rec.Clear();
        // Both platforms are far beyond what the crowd covers here, so no fight starts by contact
        // and the signals alone decide the state.
        Load(R"({"type": "PlayerController", "fields": {"_speed": 6}})",
             Platform(0, {0, 0, 200}, 1, "empty") + "," + Platform(3, {0, 0, 150}, 1, "fought"));
        engine::Ref<EnemyPlatform> empty, fought;
        // The two are told apart by their enemy count, so the test does not depend on the order in
        // which the search returns them.
        for (EnemyPlatform* p : world.FindObjectsOfType<EnemyPlatform>())
            (p->GetCount() == 0 ? empty : fought) = engine::Ref<EnemyPlatform>(p);
        ASSERT_TRUE(empty && fought);
        bus->Fire(StartMenu::OnStartLevel{});
        if (fighting)
            bus->Fire(EnemyPlatformSignal(true, fought));
        Frame(30);
        engine::Transform* root = pc->GetRootMain();
        // Measures how far the track point moves in 30 frames: 6 * 30 / 60 = 3 while running and 0
        // during a fight.
        const auto advance = [&] {
            const engine::Vector3 from = root->GetPosition();
            Frame(30);
            return root->GetPosition().z - from.z;
        };
        const float before = advance();
        EXPECT_NEAR(before, fighting ? 0.0f : 6.0f * 30 / 60, 1e-3f);
        const engine::Vector3 atDeath = root->GetPosition();
        // The death of a single unit sets off the check for an empty platform, although that
        // platform had no part in it.
        CrowdUnits().back()->Kill(false);
        Frame();
        EXPECT_FALSE(empty) << "an empty platform ends at any death";
        // The one frame since the death may add only one frame's share of the measured distance, 3
        // / 30 = 0.1, or nothing in a fight.
        EXPECT_NEAR(root->GetPosition().z, atDeath.z + before / 30, 1e-3f) << "no carry as after a fight";
        // Past the second of regrouping that a run after a fight would start with.
        Frame(70);
        // If a second run had been started beside the first, both would move the track point and
        // the distance would come out as 6 instead of 3.
        EXPECT_NEAR(advance(), before, 1e-3f) << "one routine moves the track point at the crowd's speed";
        EXPECT_TRUE(fought);
    }
}

TEST_F(TrackTest, ACoinIsTakenOnceEvenByTwoUnitsInOneStep) {
    // A value of 2 separates the coin's worth from the number of pickups: taken once it gives 2
    // coins and one signal, taken twice it would give 4 and two.
    Load("", R"({"prefab": "prefabs/Coin.json", "name": "Coin", "position": [0, 0, 30],
                 "overrides": [{"type": "Coin", "fields": {"count": 2}}]})");
    Coin* coin = world.FindObjectOfType<Coin>();
    ASSERT_NE(coin, nullptr);
    int signals = 0;
    struct Sink {
        int* n;
        void On(const Coin::CoinSignal&) { ++*n; }
    } sink{&signals};
    bus->Sub(&sink, &Sink::On);
    EXPECT_EQ(Player::Coin, 0);
    std::vector<Unit*> units = CrowdUnits();
    // The lead comes first and must leave the coin in place, since the unit after it still has to
    // be able to take it.
    coin->OnCollisionEnter(Touch(*pc->GetMain()));
    EXPECT_EQ(Player::Coin, 0) << "the lead is not a unit";
    coin->OnCollisionEnter(Touch(*units[0]));
    // The second unit touches the coin before a frame has run, while the object still exists. The
    // taken mark, not the removal, is what refuses it.
    coin->OnCollisionEnter(Touch(*units[1]));
    EXPECT_EQ(Player::Coin, 2);
    EXPECT_EQ(signals, 1);
    EXPECT_TRUE(coin->IsTaken());
    Frame();
    EXPECT_EQ(world.FindObjectOfType<Coin>(), nullptr);
}

TEST_F(TrackTest, CoinsPickedUpInPlayLevelTheCrowdUp) {
    // The crowd's configs level up at 3 coins (2 hit points) and at 8.
    std::string coins;
    // The coins stand at z = 2, 3 and 4 in the crowd's way. The separator goes before each entry
    // but the first, to keep the list valid JSON.
    for (int i = 0; i < 3; ++i)
        coins +=
            fmt::format(R"({}{{"prefab": "prefabs/Coin.json", "name": "Coin{}", "position": [0, 0, {}]}})",
                        i ? "," : "", i, 2 + i);
    Load(R"({"type": "PlayerController", "fields": {"_speed": 8}})", coins);
    bus->Fire(StartMenu::OnStartLevel{});
    // Ninety frames at speed 8 make 12 units, well past the last coin, so the pickups here come
    // from real contacts and not from direct calls.
    Frame(90);
    EXPECT_EQ(Player::Coin, 3);
    EXPECT_EQ(Player::LVL(), 1);
    EXPECT_TRUE(world.FindObjectsOfType<Coin>().empty());
    // The new level has to reach units that were already in the crowd, not just those added later.
    for (Unit* u : CrowdUnits())
        EXPECT_EQ(u->GetHP(), 2);
}

TEST_F(TrackTest, AMovingHazardLoopsItsWaypointsAndKillsWhatItTouches) {
    Load("", R"({"name": "Hazard", "position": [0, 0, 40], "components": [
        {"type": "Move", "fields": {"_isActive": true, "_speed": 6}}],
      "children": [
        {"name": "Visual", "components": [{"type": "BoxCollider"}]},
        {"name": "Path", "children": [{"name": "A", "position": [1, 0, 0]}, {"name": "B", "position": [1, 0, 1]},
                                      {"name": "C", "position": [0, 0, 1]}]}]})");
    auto* hazard = world.FindObjectOfType<Move>();
    ASSERT_NE(hazard, nullptr);
    // The index aimed for is recorded only when it changes. After the last waypoint it must return
    // to 0, so five entries are needed to show a full loop and the start of the next.
    std::vector<int> dots{hazard->CurrentDot()};
    for (int i = 0; i < 60 && dots.size() < 5; ++i) {
        Frame();
        if (hazard->CurrentDot() != dots.back())
            dots.push_back(hazard->CurrentDot());
    }
    EXPECT_EQ(dots, (std::vector<int>{0, 1, 2, 0, 1}));
    // A unit of the crowd and an enemy alike die of it.
    Load("", Platform(1, {0, 0, 60}));
    Unit* unit = CrowdUnits()[0];
    // The hazard is looked up again after the second load instead of reusing the pointer from
    // before it.
    hazard = world.FindObjectOfType<Move>();
    hazard->OnCollisionEnter(Touch(*unit));
    EXPECT_TRUE(unit->IsDied());
    Enemy* enemy = FindPlatform()->Enemies()[0].Get();
    hazard->OnCollisionEnter(Touch(*enemy));
    EXPECT_TRUE(enemy->IsDied());
    // The lead's touch must cost nothing: 9 - 1 = 8 counts the one unit killed above, and no
    // finish is recorded.
    hazard->OnCollisionEnter(Touch(*pc->GetMain()));
    Frame();
    EXPECT_EQ(pc->GetCountUnits(), 8);
    EXPECT_TRUE(rec.finishes.empty());
}

TEST_F(TrackTest, ARotatingHazardTurnsItsVisualAQuarterTurnASecond) {
    // A speed of 90 over the 60 frames run below is one quarter turn, which makes the expected
    // direction a plain swap of the components of the starting one.
    Load("", R"({"prefab": "prefabs/RotateHazard.json", "name": "Sweeper", "position": [0, 0, 40],
                 "overrides": [{"type": "Rotate", "fields": {"_speed": 90, "_axes": "Y"}}]})");
    auto* hazard = world.FindObjectOfType<Rotate>();
    ASSERT_NE(hazard, nullptr);
    const engine::Vector3 before = hazard->GetVisual()->Right();
    Frame(60);
    const engine::Vector3 after = hazard->GetVisual()->Right();
    // About its own up axis: +x turns toward -z.
    testsupport::ExpectNear(after, {before.z, 0, -before.x}, 2e-3f);
    // An unchanged up direction shows that the turn was about Y alone.
    testsupport::ExpectNear(hazard->GetVisual()->Up(), {0, 1, 0}, 1e-4f);
    // A physics contact kills the unit touching the bar.
    Unit* unit = CrowdUnits()[0];
    hazard->OnCollisionEnter(Touch(*unit));
    EXPECT_TRUE(unit->IsDied());
}

TEST_F(TrackTest, AHazardReportsEachCrowdUnitItKillsOnce) {
    // Counts reports of losses caused by hazards. One counter serves both hazards, so it also
    // shows a report sent by the wrong one or sent twice.
    struct Count {
        int hits = 0;
        void On(const HazardSignal&) { ++hits; }
    };
    Load("", R"({"prefab": "prefabs/MoveHazard.json", "name": "Block", "position": [0, 0, 40]},
                {"prefab": "prefabs/RotateHazard.json", "name": "Bar", "position": [0, 0, 50]},)" +
                 Platform(1, {0, 0, 60}));
    Count count;
    bus->Sub(&count, &Count::On);
    // The two kinds of hazard are handled through their common base, so the same sequence of
    // contacts checks both.
    Obstacle* hazards[] = {world.FindObjectOfType<Move>(), world.FindObjectOfType<Rotate>()};
    const std::vector<Unit*> units = CrowdUnits();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(hazards[i], nullptr);
        // Each hazard kills a different unit, so the expected total rises by one per pass: 1 after
        // the first, 2 after the second.
        hazards[i]->OnCollisionEnter(Touch(*units[i]));
        EXPECT_EQ(count.hits, i + 1);
        // The same unit touched again while it goes, an enemy and the crowd's lead are no loss.
        hazards[i]->OnCollisionEnter(Touch(*units[i]));
        hazards[i]->OnCollisionEnter(Touch(*FindPlatform()->Enemies()[0].Get()));
        hazards[i]->OnCollisionEnter(Touch(*pc->GetMain()));
        EXPECT_EQ(count.hits, i + 1);
    }
    Frame();
    // 9 - 2 = 7: the repeated touches and the lead's touch have removed nobody else.
    EXPECT_EQ(pc->GetCountUnits(), 7);
}

TEST_F(TrackTest, ALandingSwitchesTheDropZoneOffAndRunsOnFromItself) {
    Load("", R"({"prefab": "prefabs/JumpRamp.json", "name": "Jump", "position": [0, 0, 20]})");
    auto* drop = world.FindObjectOfType<DropTrigger>();
    // The landing removes itself when the lead arrives, so it is held by a reference that can be
    // tested afterwards.
    engine::Ref<TriggerPlayerConroller> landing(world.FindObjectOfType<TriggerPlayerConroller>());
    ASSERT_NE(drop, nullptr);
    ASSERT_TRUE(landing);
    std::vector<Unit*> units = CrowdUnits();
    // A unit falling in is thrown out of the crowd.
    drop->OnTriggerEnter(*units[8]->GetComponent<engine::Collider>());
    Frame();
    EXPECT_EQ(pc->GetCountUnits(), 8);
    landing->OnTriggerEnter(*units[0]->GetComponent<engine::Collider>());
    EXPECT_TRUE(landing) << "only the lead lands";
    // The lead's entry acts at once: the drop zone is off and the track point is moved before any
    // frame runs. The ramp stands at z = 20, so the run goes on from z = 32.5, set by the landing
    // and not by where the lead was.
    landing->OnTriggerEnter(LeadCollider());
    EXPECT_FALSE(drop->GetGameObject()->ActiveSelf());
    testsupport::ExpectNear(pc->GetRootMain()->GetPosition(), {0, 0, 32.5f});
    Frame();
    EXPECT_FALSE(landing);
    // Once switched off the zone drops nobody: its inactive volume takes no part in physics.
    Frame(5);
    // The count is still the one left by the single unit dropped earlier, so the landing itself
    // costs no one.
    EXPECT_EQ(pc->GetCountUnits(), 8);
}

TEST_F(TrackTest, AnAnimationZoneSwitchesUnitsPassingThrough) {
    Load("", R"({"prefab": "prefabs/AnimationZone.json", "name": "Zone", "position": [0, 0, 30],
                 "overrides": [{"type": "TriggerAnimation", "fields": {"_state": "Dance"}}]})");
    auto* zone = world.FindObjectOfType<TriggerAnimation>();
    Unit* unit = CrowdUnits()[0];
    zone->OnTriggerEnter(*unit->GetComponent<engine::Collider>());
    EXPECT_EQ(unit->GetState(), Unit::State::Dance);
    // The lead is not a unit and has no state to switch. Nothing is checked afterwards: the call
    // only has to return without failing.
    zone->OnTriggerEnter(LeadCollider());
}

TEST_F(TrackTest, TheSharedEffectEmitsWhereAUnitDies) {
    Load("", R"({"prefab": "prefabs/Effect.json", "name": "Effect"})");
    auto* effect = world.FindObjectOfType<Effect>();
    ASSERT_NE(effect, nullptr);
    // The unit's burst and sparks; the coin's glint is the prefab's other pair.
    std::vector<engine::ParticleSystem*> systems, glint;
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix "Coin". It splits the systems by the names of their objects, and the size checks
    // below catch a prefab where the split no longer fits.
    for (auto* ps : effect->GetGameObject()->GetComponentsInChildren<engine::ParticleSystem>())
        (ps->GetGameObject()->GetName().rfind("Coin", 0) == 0 ? glint : systems).push_back(ps);
    ASSERT_EQ(systems.size(), 2u);
    ASSERT_EQ(glint.size(), 2u);
    Unit* unit = CrowdUnits()[4];
    const engine::Vector3 at = unit->GetTransform()->GetPosition();
    // The unit announces its own death effect, and no frame runs before the counts are read, so
    // the emission happens within this call.
    unit->Died(false, false);
    for (auto* ps : systems)
        EXPECT_EQ(ps->ParticleCount(), 1);
    for (auto* ps : glint)
        EXPECT_EQ(ps->ParticleCount(), 0) << "a death is no pickup";
    // At the unit's points label, above its head.
    testsupport::ExpectNear(effect->GetTransform()->GetPosition(), at + engine::Vector3(0, 0.9f, 0), 1e-4f);
    // The capture has to exist before the signal is fired, as the error is logged during the call.
    // The value 3 is cast in from outside the known effects.
    engine::LogCapture log;
    bus->Fire(EffectSignal(static_cast<Effect::EParticle>(3), {0, 0, 0}, 5));
    for (auto* ps : systems)
        EXPECT_EQ(ps->ParticleCount(), 1) << "an unknown effect emits nothing";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "not implemented"));
    // A coin's glint where it was taken, from its own pair of systems.
    bus->Fire(EffectSignal(Effect::EParticle::CoinTaken, {1, 0.5f, 20}, 6));
    for (auto* ps : glint)
        EXPECT_EQ(ps->ParticleCount(), 6);
    for (auto* ps : systems)
        EXPECT_EQ(ps->ParticleCount(), 1);
    testsupport::ExpectNear(effect->GetTransform()->GetPosition(), {1, 0.5f, 20});
}

TEST_F(TrackTest, TheCrowdsLabelCountsUnitsAndHidesWhenTheBossEngagesOrTheLevelEnds) {
    Load("", R"({"prefab": "prefabs/InfoUnits.json", "name": "InfoUnits",
                 "overrides": [{"type": "InfoUnits", "fields": {"playerController": {"ref": "crowd"}}}]})");
    // The label finds its crowd through the reference by id in the override, so that id has to
    // match the one the fixture's scene gives the crowd.
    auto* info = world.FindObjectOfType<InfoUnits>();
    ASSERT_NE(info, nullptr);
    auto* text = info->GetGameObject()->GetComponentInChildren<engine::Text>();
    EXPECT_EQ(text->GetText(), "9");
    // The text changes within the call in both directions, 9 + 4 = 13 and then 13 - 1 = 12,
    // without waiting for a frame.
    pc->AddUnits(4);
    EXPECT_EQ(text->GetText(), "13");
    CrowdUnits()[0]->Died(false, false);
    EXPECT_EQ(text->GetText(), "12");
    // The position, unlike the text, is compared only after frames have run, and it is the place
    // of the crowd's first unit.
    Frame(2);
    testsupport::ExpectNear(info->GetTransform()->GetPosition(), pc->GetFirstUnit());
    // The canvas is what gets hidden, so the test takes the text's parent and not the label's own
    // object.
    engine::GameObject* canvas = text->GetTransform()->GetParent()->GetGameObject();
    EXPECT_TRUE(canvas->ActiveSelf());
    bus->Fire(MutantSignal{});
    EXPECT_FALSE(canvas->ActiveSelf());
}

TEST_F(TrackTest, TheBotSteersForTheNearestCoinStillOnTheTrack) {
    // The left coin is nearer. Switched off after the bot has seen it, it must no longer draw it,
    // whenever the bot last looked for coins.
    Load(R"({"type": "PlayerController", "fields": {"_speed": 1}})",
         R"({"prefab": "prefabs/Coin.json", "name": "Left", "position": [-1.5, 0, 9]},
            {"prefab": "prefabs/Coin.json", "name": "Right", "position": [1.5, 0, 11]})");
    // At speed 1 all the frames of this test cover less than 3 units, so the coins at z = 9 and 11
    // stay ahead and none is picked up. What changes the bot's aim is only what the test does to
    // them.
    auto bot = AutoPilot::Install();
    bus->Fire(StartMenu::OnStartLevel{});
    auto leadX = [&] { return pc->GetMain()->GetTransform()->GetLocalPosition().x; };
    Frame(40);
    EXPECT_LT(leadX(), -1.0f);
    world.Find("Left")->SetActive(false);
    // A quarter of a second is enough to show the lead turning back from beyond -1, and the longer
    // run after it brings the lead over to the right coin.
    Frame(15);
    EXPECT_GT(leadX(), -0.7f);
    Frame(45);
    EXPECT_GT(leadX(), 1.0f);
    // Only the component is destroyed and its object stays, so the bot has to go by the coin
    // itself and not by the object's presence.
    engine::Destroy(world.Find("Right")->GetComponent<Coin>());
    Frame(60);
    EXPECT_NEAR(leadX(), 0.0f, 0.1f) << "with no coin left the bot steers for the middle";
    // The input source is global, so it is cleared here. Otherwise the bot would go on steering in
    // the tests that run afterwards.
    engine::Input::SetSource(nullptr);
}
