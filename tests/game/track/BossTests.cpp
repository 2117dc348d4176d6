// The boss at the end of the track and the crowd's fight with it: the finish
// trigger, the merge into the mega unit, the two health bars and both outcomes.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/TestSupport.h"

#include "../crowd/CrowdFixtures.h"
#include "engine/animation/Animator.h"
#include "engine/cameras/Camera.h"
#include "engine/core/Prefs.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Haptics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/crowd/CameraController.h"
#include "game/crowd/Main.h"
#include "game/crowd/Player.h"
#include "game/flow/StartMenu.h"
#include "game/framework/MutantSignal.h"
#include "game/track/Finish.h"
#include "game/track/Mutant.h"
#include "game/track/MutantHelper.h"

using namespace crowdtest;
using engine::Vector3;

namespace {

using testsupport::ExpectNear;

/// Where a body (the bounds of its posed parts) shows on screen, in pixels from the bottom left.
engine::Rect BodyOnScreen(const engine::Camera& cam, const engine::GameObject& go) {
    const auto* renderer = go.GetComponentInChildren<engine::BodyRenderer>();
    if (!renderer)
        return {};
    const engine::Bounds b = renderer->GetBounds();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                             (i & 4) ? b.max.z : b.min.z);
        const Vector3 p = cam.WorldToScreenPoint(corner);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/// Counts the boss's announcements.
struct MutantLog {
    std::vector<MutantSignal> signals;
    void On(const MutantSignal& s) { signals.push_back(s); }
};

/// The crowd at the origin running along +Z, a camera, and the boss `bossZ` ahead facing the crowd.
class BossTest : public CrowdTest {
  protected:
    void LoadBoss(const std::string& bossFields = "", const std::string& crowdOverrides = "",
                  const std::string& extra = "", float bossZ = 12) {
        const std::string objects = fmt::format(
            R"({{"id": "cam", "name": "Main Camera", "position": [0, 6, -8], "rotation": [30, 0, 0],
                 "components": [{{"type": "engine::Camera", "fields": {{"isMainCamera": true}}}}]}},
               {{"id": "boss", "prefab": "prefabs/Mutant.json", "name": "Mutant", "position": [0, 0, {}],
                 "rotation": [0, 180, 0], "overrides": [{{"type": "Mutant", "fields": {{"_camera": {{"ref": "cam"}}{}{}}}}}]}}{}{})",
            bossZ, bossFields.empty() ? "" : ", ", bossFields, extra.empty() ? "" : ",", extra);
        // Haptics on (a fresh preference store), pulses counted from here.
        engine::Prefs::SetDirectory(testsupport::TempDir("boss"));
        engine::Haptics::ResetCount();
        Load(crowdOverrides, objects);
        boss = world.FindObjectOfType<Mutant>();
        ASSERT_NE(boss, nullptr);
        bus->Sub(&mutants, &MutantLog::On);
    }

    /// Runs frames until `done` holds; false when it did not within `limit` frames.
    template <class F>
    bool RunUntil(F done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }

    int Alive() const { return static_cast<int>(world.FindObjectsOfType<Unit>().size()); }
    float BossFill() const { return boss->GetImage()->GetFillAmount(); }
    float CrowdFill() const { return pc->GetImage()->GetFillAmount(); }
    bool Arrived() const { return pc->GetCanvas()->ActiveSelf(); }

    Mutant* boss = nullptr;
    MutantLog mutants;
};

TEST_F(BossTest, ACrowdOfOneFightsWithoutMerging) {
    LoadBoss();
    pc->DeleteUnits(8);
    Frame();
    ASSERT_EQ(pc->GetCountUnits(), 1);
    Unit* mega = Row(0).GetUnits().front().Get();
    mega->hp = 3;
    const Vector3 start = mega->GetTransform()->GetPosition();
    const Vector3 scale = mega->GetTransform()->GetLocalScale();

    boss->Play();
    EXPECT_EQ(PlayerController::_lastUnit.Get(), mega);
    EXPECT_EQ(PlayerController::Health, 1);
    // Half a second of waiting: nothing merges, nothing moves.
    Frame(28);
    ExpectNear(mega->GetTransform()->GetPosition(), start);
    Frame(6);
    EXPECT_GT(mega->GetTransform()->GetPosition().z, start.z);
    ExpectNear(mega->GetTransform()->GetLocalScale(), scale);
    EXPECT_EQ(Alive(), 1);

    ASSERT_TRUE(RunUntil([&] { return Arrived(); }, 60 * 5));
    const Vector3 target = boss->GetTargetPlayer()->GetPosition();
    EXPECT_LE(engine::math::Distance(mega->GetTransform()->GetPosition(), target), 2.0f + 1e-3f);
    EXPECT_EQ(PlayerController::Health, 3);  // one unit times its hit points
}

struct Growth {
    int crowd;
    float total;
    bool smooth = false;
};

class BossGrowth : public BossTest, public ::testing::WithParamInterface<Growth> {};

TEST_P(BossGrowth, TheMegaUnitGrowsByTheStepOfTheCrowdsSize) {
    const Growth g = GetParam();
    // The steps as they stand by default, or the smooth curve of the game's crowd.
    LoadBoss("", g.smooth ? "" : R"({"type": "PlayerController", "fields": {"_sizeUnitState": {
                 "low": 1, "lowCount": 1, "middle": 1.5, "middleCount": 50, "hight": 2, "hightCount": 100,
                 "smooth": false}}})");
    pc->AddUnits(g.crowd - 9);
    Frame();
    ASSERT_EQ(pc->GetCountUnits(), g.crowd);
    Unit* mega = Row(0).GetUnits().front().Get();
    const float before = mega->GetTransform()->GetLocalScale().x;

    boss->Play();
    EXPECT_EQ(PlayerController::Health, g.crowd);
    int frames = 0;
    while (Alive() > 1 && frames < 60 * 10) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(Alive(), 1);
    // One unit is launched per frame: the merge takes a little more than one frame a unit.
    EXPECT_GE(frames, g.crowd - 1);
    EXPECT_LT(frames, g.crowd + 60);
    EXPECT_EQ(PlayerController::_lastUnit.Get(), mega);
    EXPECT_NEAR(mega->GetTransform()->GetLocalScale().x, before + g.total, 1e-3f);
    EXPECT_NEAR(mega->GetTransform()->GetLocalScale().y, before + g.total, 1e-3f);
    // Units that ran into the mega unit leave no splash and are counted in its health.
    EXPECT_EQ(PlayerController::Health, g.crowd);
}

INSTANTIATE_TEST_SUITE_P(SizeUnitState, BossGrowth,
                         ::testing::Values(Growth{30, 1.0f}, Growth{60, 1.5f}, Growth{120, 2.0f},
                                           // The crowd's own curve: 0.9 at 10 units, 1.5 at 60, 2 from 150.
                                           Growth{10, 0.9f, true}, Growth{35, 1.2f, true},
                                           Growth{60, 1.5f, true}, Growth{105, 1.75f, true},
                                           Growth{200, 2.0f, true}));

TEST(SizeUnitStateGrowth, TheSmoothCurveRisesWithEveryUnitAndTheStepsDoNot) {
    PlayerController::SizeUnitState steps;
    PlayerController::SizeUnitState curve{0.9f, 10, 1.5f, 60, 2.0f, 150, true};
    EXPECT_FLOAT_EQ(steps.Growth(49), 1.0f);
    EXPECT_FLOAT_EQ(steps.Growth(50), 1.5f);
    EXPECT_FLOAT_EQ(steps.Growth(99), 1.5f);
    EXPECT_FLOAT_EQ(steps.Growth(100), 2.0f);
    EXPECT_FLOAT_EQ(curve.Growth(1), 0.0f);
    float last = 0;
    for (int n = 2; n <= 150; ++n) {
        EXPECT_GT(curve.Growth(n), last) << n;
        last = curve.Growth(n);
    }
    EXPECT_FLOAT_EQ(curve.Growth(150), 2.0f);
    EXPECT_FLOAT_EQ(curve.Growth(5000), 2.0f);
}

TEST_F(BossTest, TheMegaUnitsBarSettlesThenDrainsAfterABlowAndFollowsTheMegaUnit) {
    LoadBoss();
    Unit* mega = Seated(0, 0);
    mega->GetTransform()->SetLocalScale(Vector3(1.5f));
    PlayerController::_lastUnit.Reset(mega);
    PlayerController::Health = 12;
    pc->StartRoutine(pc->HealthAmount(12));
    EXPECT_TRUE(pc->GetCanvas()->ActiveSelf());

    Frame();
    EXPECT_NEAR(CrowdFill(), 11.2f / 12, 1e-5f);
    Frame(3);
    EXPECT_NEAR(CrowdFill(), 11.2f / 12, 1e-5f);
    engine::Transform* bar = pc->GetCanvas()->GetTransform();
    ExpectNear(bar->GetPosition(), mega->GetTransform()->GetPosition() + Vector3(0, 1.5f * 2.35f, 0));
    // The bar itself sits off to the side within its canvas: on screen it covers no part of the
    // mega unit's body.
    const auto* shown = bar->GetGameObject()->GetComponentInChildren<engine::Image>();
    ASSERT_NE(shown, nullptr);
    const engine::Rect r =
        shown->GetComponent<engine::RectTransform>()->GetScreenRect(engine::Camera::Main());
    const engine::Rect body = BodyOnScreen(*engine::Camera::Main(), *mega->GetGameObject());
    EXPECT_GT(r.width, 10);
    EXPECT_FALSE(Overlap(r, body)) << r.x << "," << r.y << " " << r.width << "x" << r.height << " over "
                                   << body.x << "," << body.y << " " << body.width << "x" << body.height;
    // The number on it is the health.
    ASSERT_NE(pc->GetHealthText(), nullptr);
    EXPECT_EQ(pc->GetHealthText()->GetText(), "12");
    const engine::Quaternion camera = engine::Camera::Main()->GetTransform()->GetRotation();
    EXPECT_NEAR(std::abs(glm::dot(bar->GetRotation(), camera)), 1.0f, 1e-5f);

    // The blow also plays the mega unit's attack effect.
    engine::Transform* effect = mega->GetTransform()->Find("AttackEffect");
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->GetGameObject()->ActiveSelf());
    const int pulses = engine::Haptics::PulseCount();
    PlayerController::TakeDamage(5);
    EXPECT_EQ(PlayerController::Health, 7);
    EXPECT_EQ(engine::Haptics::PulseCount(), pulses + 1);
    EXPECT_TRUE(effect->GetGameObject()->ActiveSelf());
    for (int i = 1; i <= 6; ++i) {
        Frame();
        EXPECT_NEAR(CrowdFill(), (11.2f - 0.8f * static_cast<float>(i)) / 12, 1e-4f) << i;
    }
    Frame(3);
    EXPECT_NEAR(CrowdFill(), 6.4f / 12, 1e-4f);
    EXPECT_EQ(pc->GetHealthText()->GetText(), "7");
    PlayerController::TakeDamage(9);
    Frame();
    EXPECT_EQ(pc->GetHealthText()->GetText(), "0");
}

TEST_F(BossTest, TheBossBarRestsTwoBelowFullAndStepsBelowEachBlow) {
    LoadBoss(R"("_maxHealth": 50)");
    Frame(3);
    EXPECT_NEAR(BossFill(), 48.0f / 50, 1e-5f);
    boss->TakeDamage(3);
    Frame(5);
    EXPECT_NEAR(BossFill(), 46.0f / 50, 1e-5f);
    // The bar faces the camera.
    const engine::Quaternion camera = engine::Camera::Main()->GetTransform()->GetRotation();
    EXPECT_NEAR(std::abs(glm::dot(boss->GetCanvas()->GetTransform()->GetRotation(), camera)), 1.0f, 1e-5f);
}

TEST_F(BossTest, TheBossFallsAtTheFirstBlowAfterItsBarHasEmptied) {
    LoadBoss(R"("_maxHealth": 50)");
    Frame(3);
    for (int i = 0; i < 10; ++i) {
        boss->TakeDamage(5);
        EXPECT_TRUE(mutants.signals.empty()) << i;
        if (i < 9)
            Frame(5);
    }
    EXPECT_FLOAT_EQ(boss->GetHealth(), 0);
    EXPECT_NEAR(BossFill(), 4.0f / 50, 1e-5f);
    EXPECT_TRUE(boss->GetCanvas()->ActiveSelf());
    Frame(2);
    EXPECT_LE(BossFill(), 0.0f);
    EXPECT_FALSE(boss->GetCanvas()->ActiveSelf());
    EXPECT_TRUE(mutants.signals.empty());

    boss->TakeDamage(5);
    ASSERT_EQ(mutants.signals.size(), 1u);
    EXPECT_TRUE(mutants.signals[0].isDied);
    EXPECT_EQ(mutants.signals[0].mutant.Get(), boss);
    ExpectNear(mutants.signals[0].target, Vector3(0));
    EXPECT_TRUE(boss->IsBlock());
    EXPECT_EQ(boss->GetAnimator()->GetCurrentStateName(), "Knock");
    EXPECT_TRUE(boss->GetAnimator()->GetApplyRootMotion());
    // Every blow it took pulsed the haptics; blows after its fall change nothing.
    EXPECT_EQ(engine::Haptics::PulseCount(), 11);
    boss->TakeDamage(5);
    EXPECT_FLOAT_EQ(boss->GetHealth(), -5);
    EXPECT_EQ(mutants.signals.size(), 1u);
    EXPECT_EQ(engine::Haptics::PulseCount(), 11);
}

TEST_F(BossTest, TheBossHitsOnlyAfterTheMegaUnitHasArrivedThroughItsAttackClip) {
    // Far enough that the walk takes several seconds.
    LoadBoss(R"("_takeCount": 4, "_coolDown": 1)", "", "", 30);
    boss->Play();
    const int full = PlayerController::Health;
    bool attacked = false;
    while (!Arrived()) {
        Frame();
        attacked = attacked || boss->GetAnimator()->IsInState("Take");
        ASSERT_LT(world.GetTime().time, 20.0);
    }
    EXPECT_FALSE(attacked);
    EXPECT_FALSE(boss->IsAttackAllowed());
    // The fight begins half a second after the arrival; the blow lands at the clip's hit moment.
    ASSERT_TRUE(RunUntil([&] { return boss->GetAnimator()->IsInState("Take"); }, 40));
    EXPECT_TRUE(boss->IsAttackAllowed());
    EXPECT_EQ(PlayerController::Health, full);
    ASSERT_TRUE(RunUntil([&] { return PlayerController::Health < full; }, 60));
    EXPECT_EQ(PlayerController::Health, full - 4);
    EXPECT_TRUE(boss->GetAnimator()->IsInState("Take"));
}

TEST_F(BossTest, TheHelperDealsNoBlowOnceTheBossIsBeaten) {
    LoadBoss(R"("_takeCount": 5)");
    auto* helper = world.FindObjectOfType<MutantHelper>();
    ASSERT_NE(helper, nullptr);
    PlayerController::_lastUnit.Reset();
    PlayerController::Health = 100;
    helper->Attack();
    EXPECT_EQ(PlayerController::Health, 95);
    bus->Fire(MutantSignal(Vector3(0), engine::Ref<Mutant>(boss), true));
    EXPECT_TRUE(helper->IsMutantDied());
    helper->Attack();
    EXPECT_EQ(PlayerController::Health, 95);
}

TEST_F(BossTest, TheBossDyingWhileTheMegaUnitAttacksWinsOneAndAHalfSecondsLater) {
    // Nine units of one hit point: Health 9 against blows of 1; the boss falls at the third
    // blow of 5 (10, 5, 0, then the first after its bar emptied).
    LoadBoss(R"("_maxHealth": 10, "_takeCount": 1)");
    boss->Play();
    ASSERT_TRUE(RunUntil([&] { return !mutants.signals.empty() && mutants.signals.back().isDied; }, 60 * 20));
    Unit* mega = PlayerController::_lastUnit.Get();
    ASSERT_NE(mega, nullptr);
    EXPECT_EQ(mega->GetState(), Unit::State::Idie);
    ExpectNear(mega->GetTransform()->Forward(), pc->GetTargetFinish()->Forward());
    const int health = PlayerController::Health;
    EXPECT_GT(health, 0);
    rec.Clear();

    Frame(88);
    EXPECT_TRUE(rec.finishes.empty());
    Frame(3);
    ASSERT_EQ(rec.finishes.size(), 1u);
    EXPECT_TRUE(rec.finishes[0].IsWin);
    EXPECT_EQ(rec.finishes[0].AmountOfPoints, health * Player::pointForUnit);
    EXPECT_TRUE(rec.finishes[0].ShowPoints);
    ASSERT_EQ(rec.cameras.size(), 1u);
    EXPECT_EQ(rec.cameras[0].state, CameraController::State::Finish);
    EXPECT_EQ(rec.cameras[0].target.Get(), mega->GetTransform());
    EXPECT_EQ(rec.order, (std::vector<std::string>{"Camera", "Finish"}));
    // The level-end handler makes the mega unit dance and hides its bar.
    EXPECT_EQ(mega->GetState(), Unit::State::Dance);
    EXPECT_FALSE(pc->GetCanvas()->ActiveSelf());
    EXPECT_TRUE(boss->IsBlock());
}

TEST_F(BossTest, AMegaUnitWithoutHealthIsKnockedDownAndTheLevelIsLost) {
    LoadBoss(R"("_takeCount": 50)");
    boss->Play();
    ASSERT_TRUE(RunUntil([&] { return !rec.finishes.empty(); }, 60 * 20));
    Unit* mega = PlayerController::_lastUnit.Get();
    ASSERT_NE(mega, nullptr);
    EXPECT_EQ(mega->GetState(), Unit::State::Knock);
    ASSERT_EQ(rec.finishes.size(), 1u);
    EXPECT_FALSE(rec.finishes[0].IsWin);
    EXPECT_EQ(rec.finishes[0].AmountOfPoints, 0);
    EXPECT_TRUE(rec.finishes[0].ShowPoints);
    // The finish view aims at a fixed marker where the boss stands, turned aside.
    ASSERT_FALSE(rec.cameras.empty());
    const CameraControllerSignal& last = rec.cameras.back();
    EXPECT_EQ(last.state, CameraController::State::Finish);
    ASSERT_NE(last.target.Get(), nullptr);
    ExpectNear(last.target->GetPosition(), boss->GetTransform()->GetPosition());
    ExpectNear(last.target->Forward(), Vector3(1, 0, 0));  // the boss faces -Z; turned by -90
    EXPECT_FALSE(last.target->GetGameObject()->ActiveSelf());
    // The boss stands idle with its bar as it was.
    const float fill = BossFill();
    Frame(5);
    EXPECT_EQ(boss->GetAnimator()->GetCurrentStateName(), "Idle");
    EXPECT_FLOAT_EQ(BossFill(), fill);
    EXPECT_TRUE(boss->GetCanvas()->ActiveSelf());
}

TEST_F(BossTest, OnlyTheLeadCrossingTheFinishEngagesTheBossAndOnlyOnce) {
    // One finish line across the rows behind the lead, one ahead.
    LoadBoss("", "",
             R"({"id": "behind", "prefab": "prefabs/Finish.json", "position": [0, 0, -0.55],
                 "overrides": [{"type": "Finish", "fields": {"_mutant": {"ref": "boss"}}},
                               {"type": "BoxCollider", "fields": {"_size": [6, 2, 0.2]}}]},
                {"id": "ahead", "prefab": "prefabs/Finish.json", "position": [0, 0, 3],
                 "overrides": [{"type": "Finish", "fields": {"_mutant": {"ref": "boss"}}}]})");
    auto finishes = world.FindObjectsOfType<Finish>();
    ASSERT_EQ(finishes.size(), 2u);
    for (Finish* f : finishes)
        EXPECT_TRUE(f->GetComponent<engine::BoxCollider>()->IsTrigger());
    Frame(10);
    EXPECT_TRUE(mutants.signals.empty());

    bus->Fire(StartMenu::OnStartLevel{});
    ASSERT_TRUE(RunUntil([&] { return !mutants.signals.empty(); }, 60 * 3));
    ASSERT_EQ(mutants.signals.size(), 1u);
    EXPECT_FALSE(mutants.signals[0].isDied);
    ExpectNear(mutants.signals[0].target, boss->GetTargetPlayer()->GetPosition());
    EXPECT_EQ(world.FindObjectsOfType<Finish>().size(), 1u);
    Frame(60);
    EXPECT_EQ(mutants.signals.size(), 1u);
}

struct LastHealth {
    int maxHealth;
    std::vector<int> blows;
};

class BossBarToTheEnd : public BossTest, public ::testing::WithParamInterface<LastHealth> {};

TEST_P(BossBarToTheEnd, TheBarEmptiesOnlyWithTheHealth) {
    const LastHealth c = GetParam();
    LoadBoss(fmt::format(R"("_maxHealth": {})", c.maxHealth));
    Frame(3);
    int health = c.maxHealth;
    for (int blow : c.blows) {
        boss->TakeDamage(blow);
        health -= blow;
        Frame(40);
    }
    ASSERT_GT(health, 0);
    EXPECT_FLOAT_EQ(boss->GetHealth(), static_cast<float>(health));
    // Some of the bar still shows, never more than the health left.
    EXPECT_GT(BossFill(), 0.0f);
    EXPECT_LE(BossFill(), static_cast<float>(health) / static_cast<float>(c.maxHealth));
    EXPECT_TRUE(boss->GetCanvas()->ActiveSelf());
    EXPECT_TRUE(mutants.signals.empty());

    // The last of it goes with the last health; the boss falls at the blow after.
    boss->TakeDamage(health);
    Frame(3);
    EXPECT_LE(BossFill(), 0.0f);
    EXPECT_FALSE(boss->GetCanvas()->ActiveSelf());
    EXPECT_TRUE(mutants.signals.empty());
    boss->TakeDamage(1);
    ASSERT_EQ(mutants.signals.size(), 1u);
    EXPECT_TRUE(mutants.signals[0].isDied);
}

INSTANTIATE_TEST_SUITE_P(Blows, BossBarToTheEnd,
                         ::testing::Values(LastHealth{50, {49}}, LastHealth{50, {48}},
                                           LastHealth{50, {20, 28}}, LastHealth{7, {3, 3}}));

TEST_F(BossTest, ABlowOnItsWayWhenTheCrowdLosesNeverLands) {
    // A boss with no health left and an empty bar falls at the next blow; its own blows
    // do nothing, so only the test decides when the crowd loses.
    LoadBoss(R"("_maxHealth": 1, "_takeCount": 0)");
    boss->TakeDamage(1);
    Frame(3);
    ASSERT_LE(BossFill(), 0.0f);
    boss->Play();
    ASSERT_TRUE(RunUntil([&] { return boss->IsAttackAllowed(); }, 60 * 10));
    // The mega unit swings: its blow lands a second later.
    ASSERT_TRUE(RunUntil([&] { return PlayerController::_lastUnit->GetState() == Unit::State::Attack; }, 10));
    Frame();
    rec.Clear();
    PlayerController::TakeDamage(PlayerController::Health + 5);
    Frame();
    ASSERT_EQ(rec.finishes.size(), 1u);
    EXPECT_FALSE(rec.finishes[0].IsWin);

    Frame(60 * 4);
    EXPECT_FLOAT_EQ(boss->GetHealth(), 0);
    for (const MutantSignal& s : mutants.signals)
        EXPECT_FALSE(s.isDied);
    EXPECT_NE(boss->GetAnimator()->GetCurrentStateName(), "Knock");
    ASSERT_EQ(rec.finishes.size(), 1u);
    EXPECT_FALSE(rec.finishes[0].IsWin);
}

struct OwnBoss {
    const char* name;
    std::string fields;
    float size;
    engine::Color colour;  ///< fully transparent: the pre-built boss's own
};

class BossOfALevel : public BossTest, public ::testing::WithParamInterface<OwnBoss> {};

TEST_P(BossOfALevel, SizeColourHealthAndBlowComeFromTheLevel) {
    const OwnBoss c = GetParam();
    LoadBoss(c.fields);
    Frame(2);
    auto* body = boss->GetGameObject()->GetComponentInChildren<engine::BodyRenderer>();
    ASSERT_NE(body, nullptr);
    const engine::Color colour = body->DrawMaterial()->GetColor();
    const engine::Color expected = c.colour.a > 0 ? c.colour : body->GetSharedMaterial()->GetColor();
    EXPECT_FLOAT_EQ(colour.r, expected.r);
    EXPECT_FLOAT_EQ(colour.g, expected.g);
    EXPECT_FLOAT_EQ(colour.b, expected.b);
    if (c.colour.a <= 0) {
        EXPECT_FALSE(body->HasMaterialInstance());
    }
    // The whole boss takes the size, its bar and the mega unit's spot with it.
    ExpectNear(boss->GetTransform()->GetLocalScale(), Vector3(c.size));
    EXPECT_NEAR(boss->GetCanvas()->GetTransform()->GetPosition().y, 3.55f * c.size, 1e-4f);
    EXPECT_NEAR(
        engine::math::Distance(boss->GetTargetPlayer()->GetPosition(), boss->GetTransform()->GetPosition()),
        0.6f * c.size, 1e-4f);
    // The number on its bar is its health; its blow is the level's.
    ASSERT_NE(boss->GetHealthText(), nullptr);
    EXPECT_EQ(boss->GetHealthText()->GetText(), std::to_string(boss->GetMaxHealth()));
    boss->TakeDamage(7);
    EXPECT_EQ(boss->GetHealthText()->GetText(), std::to_string(boss->GetMaxHealth() - 7));
    PlayerController::Health = 100;
    boss->Kill();
    EXPECT_EQ(PlayerController::Health, 100 - boss->GetTakeCount());
}

INSTANTIATE_TEST_SUITE_P(
    Levels, BossOfALevel,
    ::testing::Values(OwnBoss{"PreBuilt", "", 1.0f, {0, 0, 0, 0}},
                      OwnBoss{
                          "Big", R"("_size": 1.3, "_maxHealth": 80, "_takeCount": 12)", 1.3f, {0, 0, 0, 0}},
                      OwnBoss{"SmallGreen",
                              R"("_size": 0.85, "_color": [0.2, 0.7, 0.3, 1], "_takeCount": 3)",
                              0.85f,
                              {0.2f, 0.7f, 0.3f, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
