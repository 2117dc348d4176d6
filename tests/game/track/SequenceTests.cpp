// The crowd's jumps and turns, and the curves they follow.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "../crowd/CrowdFixtures.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/crowd/Main.h"
#include "game/framework/FlySignal.h"
#include "game/framework/TurnSignal.h"
#include "game/framework/WindlinesSignal.h"
#include "game/track/Fly.h"
#include "game/track/Positions.h"
#include "game/track/Semicircle.h"
#include "game/track/Trajectory.h"
#include "game/track/Turn.h"
#include "support/TestSupport.h"

using namespace crowdtest;
using engine::Vector3;

namespace {

// Evaluates a cubic curve directly from its four weights, as a reference that shares no stepping
// with the code under test. At t = 0 only a has weight and at t = 1 only d. With kGroup and t =
// 0.5 it gives a height of 2.25 and a depth of 4.
Vector3 Cubic(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, float t) {
    const float u = 1 - t;
    return a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t);
}

const std::vector<Vector3> kGroup{{0, 0, 0}, {0, 3, 2}, {0, 3, 6}, {0, 0, 8}};

}  // namespace

// The number of samples depends on float rounding: t grows by repeated addition of 1 / definition,
// so the count can differ by one from what exact arithmetic gives. Replacing the running sum by a
// multiplication would change these counts.
TEST(Bezier, PointCountsFollowTheSinglePrecisionSumOfTheStep) {
    struct Case {
        float definition;
        std::size_t points;
        bool endSampledAtOne;  // a sample at t = 1 before the appended end point
    };
    // For 4 the step 0.25 is exact in binary, so the sum meets 1 exactly: five samples and the
    // appended end make six. For 10 the samples stop at 0.9, so ten and the end make eleven. For
    // 12 the sum stays under 1 one addition longer, which gives thirteen samples and the end.
    const Case cases[] = {
        {4, 6, true},                      // t = 0, 0.25, 0.5, 0.75, 1, then the end again
        {10, 11, false},                   // the tenth addition of 0.1 passes 1
        {1, 3, true},                      // start, end, end
        {0, 2, false},                     // start and end only
        {-3, 2, false},                    // as 0
        {24, 25, false}, {12, 14, false},  // the twelfth addition lands just below 1
    };
    for (const Case& c : cases) {
        const auto pts = Trajectory::Bezier(kGroup, c.definition);
        ASSERT_EQ(pts.size(), c.points) << c.definition;
        testsupport::ExpectNear(pts.front(), kGroup.front());
        testsupport::ExpectNear(pts.back(), kGroup.back());
        if (c.endSampledAtOne) {
            testsupport::ExpectNear(pts[pts.size() - 2], kGroup.back());
        }
    }
    // Index 9 is the sample after nine additions of 0.1, the last before the appended end. Its t
    // carries rounding error from the sum, hence the wider tolerance.
    const auto tenth = Trajectory::Bezier(kGroup, 10.0f);
    testsupport::ExpectNear(tenth[9], Cubic(kGroup[0], kGroup[1], kGroup[2], kGroup[3], 0.9f), 1e-4f);
    const auto quarter = Trajectory::Bezier(kGroup, 4.0f);
    for (int i = 0; i <= 4; ++i)
        testsupport::ExpectNear(quarter[i], Cubic(kGroup[0], kGroup[1], kGroup[2], kGroup[3], 0.25f * i),
                                1e-4f);
}

TEST(Bezier, GroupsShareTheirEndPointsAndShortArraysGiveTheLastPoint) {
    // Seven points make two groups, 0 to 3 and 3 to 6, with point 3 used by both. The control
    // points of each group are evenly spaced on a line, so position grows linearly with t and the
    // expected values can be read off directly.
    const std::vector<Vector3> seven{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0},
                                     {3, 0, 1}, {3, 0, 2}, {3, 0, 3}};
    // A definition of 2 samples each group at t = 0, 0.5 and 1, and the final point is appended
    // once for the whole path: 3 + 3 + 1 = 7. The joint at x = 3 therefore appears twice, as does
    // the end.
    const auto pts = Trajectory::Bezier(seven, 2.0f);
    ASSERT_EQ(pts.size(), 7u);
    const std::vector<Vector3> expected{{0, 0, 0},    {1.5f, 0, 0}, {3, 0, 0}, {3, 0, 0},
                                        {3, 0, 1.5f}, {3, 0, 3},    {3, 0, 3}};
    for (std::size_t i = 0; i < 7; ++i)
        testsupport::ExpectNear(pts[i], expected[i]);
    // One to three points cannot fill a group of four. The result is then a single point, the last
    // one given, and not an empty path.
    for (std::size_t n = 1; n <= 3; ++n) {
        const std::vector<Vector3> few(seven.begin(), seven.begin() + static_cast<long>(n));
        const auto last = Trajectory::Bezier(few, 10.0f);
        ASSERT_EQ(last.size(), 1u);
        testsupport::ExpectNear(last[0], few.back());
    }
    // The instance form with its whole-number definition gives the same.
    engine::World world;
    world.NewScene();
    auto* t = engine::GameObject::Create("Arc")->AddComponent<Trajectory>();
    const auto a = t->Bezier(kGroup, 10);
    const auto b = Trajectory::Bezier(kGroup, 10.0f);
    ASSERT_EQ(a.size(), b.size());
    // A tolerance of 0 asks for the same values from both forms, not merely close ones.
    for (std::size_t i = 0; i < a.size(); ++i)
        testsupport::ExpectNear(a[i], b[i], 0);
    EXPECT_EQ(t->Bezier(kGroup).size(), 102u)
        << "definition 100 by default: the hundredth addition lands just below 1, then the end";
}

TEST(Bezier, AnAbsurdlyFineDefinitionEndsInsteadOfStalling) {
    engine::LogCapture log;
    // The step is 1e-9. Near t = 0.03 neighbouring floats already lie further apart than twice
    // that, so adding the step leaves t unchanged, and a loop waiting for t to pass 1 would run on
    // forever. The cap on samples per group ends it, and the path must still close with the last
    // point.
    const auto pts = Trajectory::Bezier(kGroup, 1e9f);
    EXPECT_LE(pts.size(), static_cast<std::size_t>(Trajectory::kMaxSamplesPerGroup) + 2);
    testsupport::ExpectNear(pts.back(), kGroup.back());
}

// Adds access to the lead and to sideways dragging on top of the crowd fixture. Lead()
// dereferences the player controller without a check, so a test calls Load before using it.
struct SequenceTest : CrowdTest {
    Main& Lead() { return *pc->GetMain(); }
    Vector3 LeadAt() { return Lead().GetTransform()->GetPosition(); }
    // Moves the pointer relative to where the next input already has it, so successive drags add
    // up. The frame has to run inside the helper, since each call is meant to be one steering
    // step.
    void Drag(float pixels) {
        input->MoveTo({input->next.pointerPosition.x + pixels, 500});
        Frame();
    }
};

TEST_F(SequenceTest, AJumpPathOfFivePointsIsFlownInFourFramesThenStraightOn) {
    Load(R"({"type": "PlayerController", "fields": {"_speed": 6}})");
    std::vector<bool> wind;
    // A local class cannot reach the variables of the test around it, so the sink carries a
    // pointer to the vector that the test reads afterwards.
    struct Sink {
        std::vector<bool>* out;
        void On(const WindlinesSignal& s) { out->push_back(s.isStart); }
    } sink{&wind};
    bus->Sub(&sink, &Sink::On);
    // The lead stands at x = 0.5 while the path lies at x = 9, so a jump that took the path's
    // sideways value would show at once.
    Lead().GetTransform()->SetLocalPosition({0.5f, 0, 0});
    const std::vector<Vector3> path{{9, 0, 1}, {9, 1, 2}, {9, 1.5f, 3}, {9, 1, 4}, {9, 0, 5}};
    bus->Fire(FlySignal(path, 16));
    // The wind starts within the Fire call itself, before a frame has run.
    EXPECT_EQ(wind, (std::vector<bool>{true}));
    for (int k = 0; k < 4; ++k) {
        Frame();
        // Height and depth of the point; the lead keeps its own sideways place.
        testsupport::ExpectNear(LeadAt(), {0.5f, path[k].y, path[k].z});
    }
    // Position and heading are read before the frame because the expected step is built from them:
    // 6 a second at 60 frames a second is 0.1 along the lead's own forward direction.
    const Vector3 p = LeadAt();
    const Vector3 f = Lead().GetTransform()->Forward();
    Frame();
    testsupport::ExpectNear(LeadAt(), p + f * 6.0f / 60.0f, 1e-4f);
    EXPECT_GT(LeadAt().z, path[3].z) << "never to the last point: straight on along its own direction";
    Frame(30);
    EXPECT_GT(LeadAt().z, path[4].z);
}

TEST_F(SequenceTest, SteeringDuringAJumpDropsAStepThatReachesTheLimit) {
    Load();
    // Twenty points keep the lead in flight through the seven frames that follow the signal. With
    // a short path the later drags would be steering after the jump, where this limit need not
    // hold. The limit sent with the signal is 2.
    std::vector<Vector3> path;
    for (int i = 0; i < 20; ++i)
        path.push_back({0, 1, static_cast<float>(i)});
    input->Press({540, 500});
    Frame();
    bus->Fire(FlySignal(path, 2));
    Frame();
    const auto x = [&] { return Lead().GetTransform()->GetLocalPosition().x; };
    EXPECT_FLOAT_EQ(x(), 0);
    // sensitivityFly 2 on a screen 1080 wide: 540 pixels is a step of 1.
    Drag(540);
    EXPECT_NEAR(x(), 1, 1e-5f);
    Drag(540);
    EXPECT_NEAR(x(), 1, 1e-5f) << "a step to 2 is dropped whole";
    // The dropped step leaves nothing behind: 270 pixels are a step of 0.5, counted from the place
    // still held at 1.
    Drag(270);
    EXPECT_NEAR(x(), 1.5f, 1e-5f);
    // A step of -3 is accepted because only the place it ends at is held against the limit, not
    // its size: 1.5 - 3 = -1.5.
    Drag(-1620);
    EXPECT_NEAR(x(), -1.5f, 1e-5f);
    Drag(-270);
    EXPECT_NEAR(x(), -1.5f, 1e-5f) << "a step to -2 is dropped whole";
    // This ends at about -1.98, just inside the limit. Steps are refused or taken whole, so the
    // lead is not pulled to the limit itself.
    Drag(-260);
    EXPECT_NEAR(x(), -1.5f - 260.0f / 540.0f, 1e-5f);
}

TEST_F(SequenceTest, ATurnOfTenPointsTakesNineFramesThenTheRunGoesOnAlongTheNewDirection) {
    Load(R"({"type": "PlayerController", "fields": {"_speed": 6}})");
    // A quarter circle of radius 3 about (3, 0, 0), from the origin to (3, 0, 3) in steps of 10
    // degrees. It starts heading along +z and ends heading along +x.
    std::vector<Vector3> arc;
    for (int i = 0; i < 10; ++i) {
        const float a = glm::radians(90.0f * static_cast<float>(i) / 9.0f);
        arc.push_back({3 - 3 * std::cos(a), 0, 3 * std::sin(a)});
    }
    engine::Transform* root = pc->GetRootMain();
    bus->Fire(TurnSignal(arc, {1, 0, 0}));
    for (int k = 0; k < 9; ++k) {
        Frame();
        testsupport::ExpectNear(root->GetPosition(), arc[k], 1e-4f);
        // It looked at the next point from where the step before had left it.
        const Vector3 from = k == 0 ? arc[0] : arc[k - 1];
        // The ninth frame is left out because its heading comes from the signal. The chord from
        // arc[7] to arc[9] would still be 10 degrees short of +x, while the check after the loop
        // demands +x itself.
        if (k < 8)
            testsupport::ExpectNear(root->Forward(), engine::math::Normalized(arc[k + 1] - from), 1e-4f);
        EXPECT_EQ(Lead().GetTransform()->GetParent(), root) << "the lead rides along";
    }
    testsupport::ExpectNear(root->Forward(), {1, 0, 0}, 1e-5f);
    const Vector3 at = root->GetPosition();
    Frame(31);
    // One frame to hand over, then thirty at 6 a second along +x.
    testsupport::ExpectNear(root->GetPosition(), at + Vector3(3, 0, 0), 1e-3f);
    testsupport::ExpectNear(Lead().GetTransform()->Forward(), {1, 0, 0}, 1e-4f);
}

TEST_F(SequenceTest, ATurnsCurveRunsFromEntryToExitAndFiresOnce) {
    struct Case {
        float bezier;
        bool straight;
    };
    // From 1 upwards the curve is a straight line, and below 1 it bows. The values 5 and 0.5 show
    // that this holds beyond the boundary cases 1 and 0.
    for (const Case c : {Case{1, true}, Case{5, true}, Case{0, false}, Case{0.5f, false}}) {
        world.NewScene();
        rec.Clear();
        Load("", fmt::format(R"({{"prefab": "prefabs/TurnRight.json", "name": "Turn", "position": [0, 0, 20],
                                 "overrides": [{{"type": "Turn", "fields": {{"_bezier": {}, "dir": 4}}}}]}})",
                             c.bezier));
        auto* turn = world.FindObjectOfType<Turn>();
        // The turn stands at the corner (0, 0, 20). Its path enters 3 units before the corner
        // along z and leaves 3 units beside it along x.
        const auto pts = turn->GetPath();
        ASSERT_EQ(pts.size(), 6u);
        testsupport::ExpectNear(pts.front(), {0, 0, 17});
        testsupport::ExpectNear(pts.back(), {3, 0, 20});
        for (const Vector3& p : pts) {
            // On the straight line x + (20 - z) = 3, or bowed toward the corner (0, 0, 20).
            const float off = p.x + (20 - p.z) - 3;
            if (c.straight) {
                EXPECT_NEAR(off, 0, 1e-4f) << c.bezier;
            } else {
                // Negative values lie on the corner's side of the line, the corner itself giving
                // -3. Zero has to be allowed because both ends of the path are on the line.
                EXPECT_LE(off, 1e-4f) << c.bezier;
            }
        }
        // At 0 both inner control points sit on the corner. The third of the six points is the
        // sample at t = 0.5, which comes to (0.375, 0, 19.625).
        if (c.bezier == 0)
            testsupport::ExpectNear(pts[2], Cubic({0, 0, 17}, {0, 0, 20}, {0, 0, 20}, {3, 0, 20}, 0.5f),
                                    1e-4f);
        std::vector<TurnSignal> turns;
        struct Sink {
            std::vector<TurnSignal>* out;
            void On(const TurnSignal& s) { out->push_back(s); }
        } sink{&turns};
        bus->Sub(&sink, &Sink::On);
        auto& leadCollider = *Lead().GetComponent<engine::Collider>();
        // The handler is called directly, so the second call arrives even though the collider is
        // already off. The turn itself has to refuse it, and disabling the collider alone would
        // not keep the count at one.
        turn->OnTriggerEnter(leadCollider);
        turn->OnTriggerEnter(leadCollider);
        ASSERT_EQ(turns.size(), 1u);
        testsupport::ExpectNear(turns[0].direction, {1, 0, 0}, 1e-5f);
        EXPECT_EQ(turns[0].arr.size(), 6u);
        EXPECT_FALSE(turn->GetComponent<engine::Collider>()->IsEnabled());
    }
}

TEST_F(SequenceTest, AJumpRampSendsItsArcOnceAndOnlyForTheLead) {
    Load("", R"({"prefab": "prefabs/JumpRamp.json", "name": "Jump", "position": [0, 0, 30]})");
    auto* fly = world.FindObjectOfType<Fly>();
    ASSERT_NE(fly, nullptr);
    std::vector<FlySignal> jumps;
    struct Sink {
        std::vector<FlySignal>* out;
        void On(const FlySignal& s) { out->push_back(s); }
    } sink{&jumps};
    bus->Sub(&sink, &Sink::On);
    // A unit of the crowd reaches the ramp first and must neither send the arc nor use the ramp
    // up, since the lead's entry afterwards still has to work.
    Unit* unit = pc->UnitsLines()[0]->GetFirstUnit();
    fly->OnTriggerEnter(*unit->GetComponent<engine::Collider>());
    EXPECT_TRUE(jumps.empty());
    fly->OnTriggerEnter(*Lead().GetComponent<engine::Collider>());
    fly->OnTriggerEnter(*Lead().GetComponent<engine::Collider>());
    ASSERT_EQ(jumps.size(), 1u);
    // 12 to the landing at 5 points a unit: 61 samples (the sixtieth addition of 1/60 lands just
    // below 1), then the landing.
    EXPECT_EQ(jumps[0].position.size(), 62u);
    EXPECT_FLOAT_EQ(jumps[0].limitOfset, 2.4f);
    testsupport::ExpectNear(jumps[0].position.front(), {0, 0, 30});
    testsupport::ExpectNear(jumps[0].position.back(), {0, 0, 42});
    // The ramp's behaviour is gone once a frame has run. Both entries of the lead came before
    // that, within one frame, so the single signal does not rest on the removal.
    Frame();
    EXPECT_EQ(world.FindObjectOfType<Fly>(), nullptr);
}

TEST(Trajectory, PathLengthFollowsTheWholeDistanceTimesTheSpeed) {
    engine::World world(engine::WorldSettings{testsupport::SourcePath("assets"), 1});
    struct Case {
        const char* target;
        int speed;
        std::size_t points;
    };
    // The distance 12.7 is cut to 12 before the speed is applied: 12 * 2 = 24 gives 25 points,
    // where 12.7 * 2 cut afterwards would be 25. A zero or negative product gives just start and
    // end, and without a target the path is empty.
    const Case cases[] = {{R"({"ref": "land"})", 2, 25},
                          {R"({"ref": "land"})", 1, 14},
                          {R"({"ref": "land"})", 0, 2},
                          {R"({"ref": "land"})", -1, 2},
                          {"null", 2, 0}};
    for (const Case& c : cases) {
        // A fresh scene for each case keeps the search by type below from finding the previous
        // case's object.
        world.NewScene();
        engine::SceneLoader loader(world.GetAssets());
        const std::string text = fmt::format(
            R"({{"objects": [{{"name": "Arc", "components": [{{"type": "Trajectory",
                "fields": {{"target": {}, "_speed": {}}}}}]}},
              {{"id": "land", "name": "Land", "position": [0, 0, 12.7]}}]}})",
            c.target, c.speed);
        ASSERT_TRUE(loader.LoadSceneText(text, "arc.json", world.GetScene()))
            << (loader.Errors().empty() ? "" : loader.Errors().front());
        auto* arc = world.FindObjectOfType<Trajectory>();
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->GetPath().size(), c.points) << c.speed;
    }
}

TEST(Semicircle, TwoRowsOnHalfRingsAroundTheOrigin) {
    engine::World world(engine::WorldSettings{testsupport::SourcePath("assets"), 1});
    world.NewScene();
    engine::GameObject* origin = engine::GameObject::Create("Seat");
    engine::GameObject* go = engine::GameObject::Create("Layout");
    // The layout object stands away from the origin object, so positions built around the wrong
    // one would be off by 5 in x and z.
    go->GetTransform()->SetPosition({5, 0, 5});
    auto* s = go->AddComponent<Semicircle>();
    // A row with count n is divided into n steps and so holds n + 1 places: 3 + 4 = 7 for these
    // two rows.
    s->countsLine = {2, 3};
    s->origin.Reset(origin);
    s->positions = std::make_shared<Positions>();
    world.Run(1);
    EXPECT_EQ(s->count, 7);
    EXPECT_FLOAT_EQ(s->radius, 3);
    const auto& pos = s->positions->GetPositions();
    ASSERT_EQ(pos.size(), 7u);
    // Each row spans 180 degrees with both ends included, in steps of 180 / 2 = 90 and 180 / 3 =
    // 60. Angle 0 points along +z and 90 along +x.
    const float degrees[] = {0, 90, 180, 0, 60, 120, 180};
    const float radii[] = {2, 2, 2, 3, 3, 3, 3};
    for (int i = 0; i < 7; ++i) {
        const float a = glm::radians(degrees[i]);
        testsupport::ExpectNear(pos[i], {radii[i] * std::sin(a), 0.5f, radii[i] * std::cos(a)}, 1e-4f);
    }
    // The copies stand at the scene's root.
    int copies = 0;
    for (auto* o : world.GetScene().GetRootObjects())
        copies += o->GetName() == "Seat" ? 1 : 0;
    // Seven copies and the original, which has the same name and is also a root object.
    EXPECT_EQ(copies, 8);
}

TEST(Positions, TheAssetReadsItsPointsAndSaveReplacesThem) {
    engine::Assets assets(testsupport::SourcePath("assets"));
    std::string error;
    auto p = assets.Get<Positions>(engine::Json::parse(R"({"pos": [[1, 2, 3], [4, 5, 6]]})"), error);
    ASSERT_NE(p, nullptr) << error;
    ASSERT_EQ(p->GetPositions().size(), 2u);
    testsupport::ExpectNear(p->GetPositions()[1], {4, 5, 6});
    // Saving replaces the list as a whole: one point remains, not three.
    p->Save({{7, 8, 9}});
    ASSERT_EQ(p->GetPositions().size(), 1u);
    EXPECT_EQ(p->ToJson().dump(), R"({"pos":[[7.0,8.0,9.0]]})");
    // An entry that is a plain number instead of a triple makes the load fail with a null result
    // and a message, rather than yielding a partly filled asset.
    EXPECT_EQ(assets.Get<Positions>(engine::Json::parse(R"({"pos": [1]})"), error), nullptr);
    EXPECT_FALSE(error.empty());
}
