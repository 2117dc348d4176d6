#include "ServicesFixture.h"
#include "engine/animation/Animator.h"

using namespace engine;
using namespace svctest;

namespace {

// A unit-like controller: triggers from any state, one non-looping state with a blow at 0.5.
const char* kController = R"({
  "defaultState": "Idie",
  "states": [
    {"name": "Idie", "clip": "unit.idle"},
    {"name": "Run", "clip": "unit.run"},
    {"name": "Dance", "clip": "unit.dance"},
    {"name": "Knock", "clip": "unit.knock", "length": 1.0},
    {"name": "Take", "clip": "boss.take", "length": 1.0, "loop": false,
     "events": [{"time": 0.5, "method": "Hit"}]}
  ],
  "transitions": [
    {"from": "Any", "to": "Run", "trigger": "Run", "duration": 0.1},
    {"from": "Any", "to": "Knock", "trigger": "Knock", "duration": 0.05},
    {"from": "Run", "to": "Dance", "trigger": "Dance"},
    {"from": "Take", "to": "Idie", "exitTime": 1.0, "duration": 0.2}
  ]})";

struct AnimationTest : ServicesTest {
    void SetUp() override {
        WriteFile(dir, "animations/Unit.json", kController);
        // A body with the bones the clips look for.
        Load(R"({"objects": [{"id": "u", "name": "Unit", "components": [
                 {"type": "engine::Animator", "id": "a", "fields": {"controller": "Unit"}},
                 {"type": "svctest::SvcProbe"}],
               "children": [{"name": "Pelvis", "position": [0, 1, 0], "children": [
                 {"name": "LeftHips"}, {"name": "RightHips"}, {"name": "MiddleSpine"}]}]}]})");
        animator = Find<Animator>("Unit");
        probe = Find<SvcProbe>("Unit");
        ASSERT_NE(animator, nullptr);
    }
    Animator* animator = nullptr;
    SvcProbe* probe = nullptr;
};

}  // namespace

TEST_F(AnimationTest, TriggerWaitsForTheUpdateWhileDirectSwitchIsImmediate) {
    EXPECT_EQ(animator->GetCurrentStateName(), "Idie");
    animator->SetTrigger("Run");
    EXPECT_EQ(animator->GetCurrentStateName(), "Idie");  // taken at the animator's update
    world.Tick(1 / 60.0f);
    EXPECT_EQ(animator->GetCurrentStateName(), "Run");
    EXPECT_TRUE(animator->IsInTransition());
    EXPECT_FALSE(animator->IsTriggerSet("Run"));  // consumed

    ASSERT_TRUE(animator->Play("Take"));
    EXPECT_EQ(animator->GetCurrentStateName(), "Take");
    EXPECT_FALSE(animator->IsInTransition());

    // "Dance" only leads out of "Run": armed in "Take" it waits, and a reset drops it.
    animator->SetTrigger("Dance");
    world.Run(3);
    EXPECT_EQ(animator->GetCurrentStateName(), "Take");
    EXPECT_TRUE(animator->IsTriggerSet("Dance"));
    animator->ResetTrigger("Dance");
    EXPECT_FALSE(animator->IsTriggerSet("Dance"));

    EXPECT_FALSE(animator->Play("NoSuchState"));
    EXPECT_FLOAT_EQ(animator->GetClipLength("Run"), 0.6f);  // the clip's own length
    EXPECT_FLOAT_EQ(animator->GetClipLength("Take"), 1.0f);
}

TEST_F(AnimationTest, ClipCallsItsMethodOnceAtItsMomentThenExits) {
    animator->Play("Take");
    world.Run(27, 1 / 60.0f);  // 0.45 s
    EXPECT_EQ(probe->hits, 0);
    world.Run(6, 1 / 60.0f);  // 0.55 s
    EXPECT_EQ(probe->hits, 1);
    world.Run(60, 1 / 60.0f);  // past the end: exit to Idie, no second blow
    EXPECT_EQ(probe->hits, 1);
    EXPECT_EQ(animator->GetCurrentStateName(), "Idie");
}

// An event of one animator that switches a later one off, takes its object out or destroys it:
// the later one's step of that frame is not taken (its clock stands), and a destroyed one is gone
// at the end of the frame.
TEST_F(AnimationTest, AnAnimatorSwitchedOffByAnotherOnesEventTakesNoFurtherStep) {
    GameObject* other = world.Instantiate(*animator->GetGameObject());
    Animator* second = other->GetComponent<Animator>();
    ASSERT_NE(second, nullptr);
    struct Case {
        const char* what;
        std::function<void()> off;
    };
    const Case cases[] = {
        {"disabled", [&] { second->SetEnabled(false); }},
        {"object deactivated", [&] { other->SetActive(false); }},
        {"destroyed", [&] { Destroy(other); }},
    };
    // Destroying is the last case: the same second animator serves the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ref<GameObject> kept(other);
        other->SetActive(true);
        second->SetEnabled(true);
        animator->Play("Take");
        second->Play("Run");
        world.Run(2, 1 / 60.0f);
        // The first animator's blow switches the second one off (the second plays a clip without one).
        bool done = false;
        auto offOnce = [&] {
            if (!done) {
                done = true;
                c.off();
            }
        };
        probe->onHit = offOnce;
        other->GetComponent<SvcProbe>()->onHit = nullptr;
        world.Run(26, 1 / 60.0f);  // 0.47 s into Take: just before the blow
        ASSERT_FALSE(done);
        const float before = second->GetNormalizedTime();
        world.Tick(6 / 60.0f);  // past the blow; a destroyed object goes at the end of the frame
        ASSERT_TRUE(done);
        probe->onHit = nullptr;
        if (std::string(c.what) == "destroyed") {
            EXPECT_FALSE(kept);
        } else {
            EXPECT_FLOAT_EQ(second->GetNormalizedTime(), before);
        }
    }
}

TEST_F(AnimationTest, DisabledControllerHoldsItsState) {
    animator->Play("Run");
    world.Run(10);
    const float t = animator->GetNormalizedTime();
    const Quaternion hips = world.Find("LeftHips")->GetTransform()->GetLocalRotation();
    animator->SetEnabled(false);
    animator->SetTrigger("Knock");
    EXPECT_FALSE(animator->Play("Dance"));
    world.Run(30);
    EXPECT_EQ(animator->GetCurrentStateName(), "Run");
    EXPECT_FLOAT_EQ(animator->GetNormalizedTime(), t);
    EXPECT_EQ(world.Find("LeftHips")->GetTransform()->GetLocalRotation(), hips);
    animator->SetEnabled(true);
    world.Tick(1 / 60.0f);
    EXPECT_EQ(animator->GetCurrentStateName(), "Knock");  // the armed trigger is taken now
}

TEST_F(AnimationTest, ClipsPoseBonesAndKnockMovesTheBodyOnlyWithRootMotion) {
    Transform* hips = world.Find("LeftHips")->GetTransform();
    animator->Play("Run");
    world.Run(9);  // a quarter of the run cycle: the leg is swung out
    EXPECT_GT(math::Angle(hips->GetLocalRotation(), math::Identity()), 10.0f);

    Transform* body = animator->GetTransform();
    animator->Play("Knock");
    world.Run(60);
    EXPECT_NEAR(body->GetPosition().z, 0.0f, 1e-5f);  // posed in place

    animator->SetApplyRootMotion(true);
    animator->Play("Knock");
    world.Run(60);
    EXPECT_LT(body->GetPosition().z, -1.0f);  // thrown back along -Z
    EXPECT_NEAR(body->GetPosition().y, 0.0f, 0.05f);
}

TEST_F(AnimationTest, CloneOfAPosedBodyKeepsTheRestPose) {
    Transform* pelvis = world.Find("Pelvis")->GetTransform();
    animator->Play("Knock");  // tips the pelvis over
    world.Run(30);
    ASSERT_GT(math::Angle(pelvis->GetLocalRotation(), math::Identity()), 30.0f);
    GameObject* copy = world.Instantiate(*animator->GetGameObject());
    auto* a2 = copy->GetComponent<Animator>();
    a2->Play("Idie");
    world.Run(2);
    // Posed from the original rest (identity), not from the knocked-over pose it was copied in.
    EXPECT_LT(math::Angle(copy->GetTransform()->Find("Pelvis")->GetLocalRotation(), math::Identity()), 5.0f);
}

TEST_F(AnimationTest, BadControllerDataNamesThePlace) {
    ReadContext ctx("animations/Bad.json", nullptr, nullptr);
    auto c = AnimatorController::FromJson(Json::parse(R"({"states": [{"name": "A", "clip": "unit.swim"}],
                        "transitions": [{"from": "A", "to": "B", "trigger": "x"}]})"),
                                          ctx);
    EXPECT_EQ(c, nullptr);
    ASSERT_EQ(ctx.Errors().size(), 2u);
    EXPECT_NE(ctx.Errors()[0].find("/states/0/clip"), std::string::npos);
    EXPECT_NE(ctx.Errors()[1].find("/transitions/0"), std::string::npos);
}

TEST(ProceduralClips, EveryClipGivesUnitRotationsAndPitchMatchesEuler) {
    for (const char* name : {"unit.run", "unit.fly", "unit.idle", "unit.attack", "unit.dance", "unit.knock",
                             "boss.idle", "boss.take", "boss.knock"}) {
        const ProceduralClip* clip = FindClip(name);
        ASSERT_NE(clip, nullptr) << name;
        for (float t : {0.0f, 0.3f * clip->length, clip->length}) {
            ClipPose p;
            clip->sample(t, clip->length, p);
            for (const Quaternion& q : p.rotation)
                EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f) << name;
        }
    }
    // The run's hips turn about X alone; that fast path must agree with the general rotation.
    ClipPose p;
    FindClip("unit.run")->sample(0.15f, 0.6f, p);
    const Quaternion q = p.rotation[static_cast<int>(Bone::LeftHips)];
    const float angle = 2 * std::atan2(q.x, q.w) * math::Rad2Deg;
    EXPECT_LT(math::Angle(q, math::Euler(angle, 0, 0)), 1e-3f);
    EXPECT_NEAR(angle, -35.0f, 1e-3f);
    EXPECT_EQ(FindClip("unit.swim"), nullptr);
}

TEST_F(AnimationTest, AnimatorsOfOneControllerShareItsTablesAndSeeItGrow) {
    Animator* other = world.Instantiate(*animator);
    ASSERT_EQ(other->controller, animator->controller);
    world.Tick(1 / 60.0f);
    const auto tables = animator->controller->Tables();
    EXPECT_EQ(animator->controller->Tables(), tables);  // made once
    // A transition added while they run: both animators take it.
    AnimatorTransition fromIdle;
    fromIdle.from = animator->controller->FindState("Idie");
    fromIdle.to = animator->controller->FindState("Dance");
    fromIdle.trigger = "Dance";
    animator->controller->transitions.push_back(fromIdle);
    for (Animator* a : {animator, other})
        a->SetTrigger("Dance");
    world.Tick(1 / 60.0f);
    EXPECT_EQ(animator->GetCurrentStateName(), "Dance");
    EXPECT_EQ(other->GetCurrentStateName(), "Dance");
    EXPECT_NE(animator->controller->Tables(), tables);
    // A copy of the controller makes tables of its own.
    auto copy = std::make_shared<AnimatorController>(*animator->controller);
    EXPECT_NE(copy->Tables(), animator->controller->Tables());
    EXPECT_EQ(copy->Tables()->owner, copy.get());
}
