// The crowd's rows, units and controller, on the game's own pre-built objects.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/TestSupport.h"

#include "CrowdFixtures.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/crowd/CameraController.h"
#include "game/crowd/GameEvent.h"
#include "game/crowd/Input.h"
#include "game/crowd/InputExtensionMethods.h"
#include "game/crowd/InputNormalized.h"
#include "game/crowd/Main.h"
#include "game/crowd/Player.h"
#include "game/crowd/Ragdoll.h"
#include "game/crowd/UnitsLine.h"
#include "game/flow/StartMenu.h"

using namespace crowdtest;
using engine::Vector3;

namespace {
using testsupport::ExpectNear;
}  // namespace

TEST_F(CrowdTest, StartsWithThreeRowsOfThreeOneDiameterApart) {
    Load();
    EXPECT_EQ(RowCounts(), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(pc->GetCountUnits(), 9);
    const Vector3 back = -pc->GetRootMain()->Forward();
    for (std::size_t i = 1; i < 3; ++i)
        ExpectNear(Row(i).GetTransform()->GetPosition(),
                   Row(i - 1).GetTransform()->GetPosition() + back * pc->GetDiameter());
    for (std::size_t r = 0; r < 3; ++r)
        for (int d = 0; d < 3; ++d) {
            Unit* u = Seated(r, d);
            ASSERT_NE(u, nullptr) << r << "/" << d;
            ExpectNear(u->GetTransform()->GetLocalPosition(), Vector3(0));
        }
    EXPECT_EQ(pc->GetUnitTarget(), &Row(0));
}

TEST_F(CrowdTest, AddUnitsFillsTheFirstRowWithRoomThenAppendsRows) {
    Load();
    Seated(1, 2)->Kill(false);
    Frame();
    ASSERT_EQ(RowCounts(), (std::vector<int>{3, 2, 3}));
    rec.Clear();
    pc->AddUnits(5);
    EXPECT_EQ(RowCounts(), (std::vector<int>{3, 3, 3, 3, 1}));
    ASSERT_NE(Seated(1, 2), nullptr);
    EXPECT_EQ(Seated(1, 2)->GetGameObject()->GetName(), "Clone0");
    // The new rows announce their (empty) start; the controller announces the
    // five units once.
    std::vector<std::size_t> sizes;
    for (const auto& g : rec.groups)
        if (!g.targets.empty())
            sizes.push_back(g.targets.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{5}));
    EXPECT_TRUE(rec.groups.back().isAdd);
    // New rows go behind the column, one diameter apart.
    const Vector3 back = -pc->GetRootMain()->Forward();
    ExpectNear(Row(4).GetTransform()->GetPosition(),
               Row(3).GetTransform()->GetPosition() + back * pc->GetDiameter());
    pc->AddUnits(0);
    pc->AddUnits(-3);
    EXPECT_EQ(pc->GetCountUnits(), 13);
}

TEST_F(CrowdTest, DeleteUnitsTakesFromTheBack) {
    Load();
    Seated(2, 2)->Kill(false);
    Frame();
    ASSERT_EQ(RowCounts(), (std::vector<int>{3, 3, 2}));
    rec.Clear();
    pc->DeleteUnits(4);
    EXPECT_EQ(RowCounts(), (std::vector<int>{3, 1}));
    ASSERT_FALSE(rec.groups.empty());
    EXPECT_FALSE(rec.groups.back().isAdd);
    EXPECT_EQ(rec.groups.back().targets.size(), 4u);
    EXPECT_TRUE(rec.finishes.empty());
    Frame();
    EXPECT_EQ(pc->GetCountUnits(), 4);
}

TEST_F(CrowdTest, AHitAbsorbedByTwoHitPointsLeavesTheUnitSeated) {
    Load();
    Unit* u = Seated(2, 2);
    u->hp = 2;
    rec.Clear();
    Row(2).RemoveUnit(u);
    EXPECT_EQ(Row(2).GetCount(), 2);
    EXPECT_EQ(u->hp, 1);
    EXPECT_FALSE(u->IsDied());
    EXPECT_TRUE(rec.order.empty());
    Frame();
    EXPECT_EQ(Seated(2, 2), u);
    // It still counts as one removal for DeleteUnits.
    Seated(2, 1)->hp = 2;
    pc->DeleteUnits(1);
    EXPECT_EQ(pc->GetCountUnits(), 7);
}

TEST_F(CrowdTest, AUnitThatAbsorbedAHitDiesAnnouncedWhenItsRowEmpties) {
    // The back row's last unit absorbs the gate's hit and stays seated unlisted; the next gate
    // empties the row. The survivor must end like any other unit: announced, with its effect,
    // not destroyed silently with the row.
    Load();
    Unit* tough = Seated(2, 2);
    tough->hp = 2;
    pc->DeleteUnits(1);
    ASSERT_EQ(RowCounts(), (std::vector<int>{3, 3, 2}));
    ASSERT_EQ(Seated(2, 2), tough);
    engine::Ref<Unit> ref(tough);
    rec.Clear();
    pc->DeleteUnits(2);
    EXPECT_EQ(RowCounts(), (std::vector<int>{3, 3}));
    const auto announced = std::count_if(rec.units.begin(), rec.units.end(),
                                         [&](const engine::Ref<Unit>& u) { return u.Raw() == ref.Raw(); });
    EXPECT_EQ(announced, 1);
    // Two gate deaths and the survivor's: three effects, three unit signals, each once.
    EXPECT_EQ(std::count(rec.order.begin(), rec.order.end(), "Effect"), 3);
    EXPECT_EQ(std::count(rec.order.begin(), rec.order.end(), "Unit"), 3);
    EXPECT_EQ(std::count(rec.order.begin(), rec.order.end(), "UnitsLine"), 1);
    EXPECT_TRUE(rec.finishes.empty());
    Frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(pc->GetCountUnits(), 6);
}

TEST_F(CrowdTest, ARowEmptiedWhileASurvivorIsSeatedEndsTheLevelOnce) {
    // The whole crowd goes in one gate while a tough unit absorbs its hit: every row empties, the
    // survivors die announced, and the level is lost (the column had no row left).
    Load();
    for (std::size_t r = 0; r < 3; ++r)
        Seated(r, 0)->hp = 2;
    rec.Clear();
    pc->DeleteUnits(9);
    EXPECT_EQ(std::count(rec.order.begin(), rec.order.end(), "Effect"), 9);
    EXPECT_EQ(std::count(rec.order.begin(), rec.order.end(), "UnitsLine"), 3);
    ASSERT_FALSE(rec.finishes.empty());
    EXPECT_FALSE(rec.finishes[0].IsWin);
    EXPECT_TRUE(pc->UnitsLines().empty());
}

TEST_F(CrowdTest, ADyingUnitFiresEffectThenUnitThenTargetGroup) {
    Load();
    Unit* u = Seated(0, 1);
    rec.Clear();
    u->Died();
    EXPECT_TRUE(u->IsDied());
    EXPECT_EQ(rec.order, (std::vector<std::string>{"Effect", "Unit", "GroupRemove"}));
    ASSERT_EQ(rec.groups.size(), 1u);
    ASSERT_EQ(rec.groups[0].targets.size(), 1u);
    EXPECT_EQ(rec.groups[0].targets[0].Get(), u->GetTransform());
    // A second hit in the same frame announces nothing more.
    u->Died();
    u->Kill();
    EXPECT_EQ(rec.order.size(), 3u);
    Frame();
    EXPECT_EQ(Row(0).GetCount(), 2);
}

TEST_F(CrowdTest, AFrontRowThatEmptiesMovesTheTrackPointBack) {
    Load();
    engine::Transform* track = pc->GetRootMain();
    const Vector3 start = track->GetPosition();
    const Vector3 back = -pc->GetMain()->GetTransform()->Forward();
    for (int d = 0; d < 3; ++d)
        Seated(0, d)->Kill(false);
    EXPECT_EQ(RowCounts(), (std::vector<int>{3, 3}));
    ExpectNear(track->GetPosition(), start + back * 0.35f);
    EXPECT_EQ(pc->GetUnitTarget(), &Row(0));
    Frame();
    // Front row again, now with a single row left: no target row afterwards.
    for (int d = 0; d < 3; ++d)
        Seated(0, d)->Kill(false);
    ExpectNear(track->GetPosition(), start + back * 0.70f);
    EXPECT_EQ(pc->GetUnitTarget(), nullptr);
    Frame();
    rec.Clear();
    for (int d = 0; d < 3; ++d)
        Seated(0, d)->Kill(false);
    ExpectNear(track->GetPosition(), start + back * 0.70f);
    // The crowd is gone: the camera's finish, then the loss.
    ASSERT_GE(rec.finishes.size(), 1u);
    EXPECT_FALSE(rec.finishes[0].IsWin);
    EXPECT_EQ(rec.finishes[0].AmountOfPoints, 0);
    EXPECT_TRUE(rec.finishes[0].ShowPoints);
    auto f = std::find(rec.order.begin(), rec.order.end(), "Finish");
    ASSERT_NE(f, rec.order.begin());
    EXPECT_EQ(*(f - 1), "Camera");
    EXPECT_EQ(rec.cameras.back().state, CameraController::State::Finish);
}

TEST_F(CrowdTest, FormationStepFollowsTheLeadByItsTravelOverTheDiameter) {
    Load();
    Main* main = pc->GetMain();
    engine::Transform* lead = main->GetTransform();
    main->UpdatePrevPositions();
    lead->SetPosition(lead->GetPosition() + pc->GetRootMain()->Forward() * 0.2f);
    std::vector<Vector3> before;
    for (std::size_t i = 0; i < 3; ++i)
        before.push_back(Row(i).GetTransform()->GetPosition());
    pc->MoveUnits(1.0f);
    const float t = 0.2f / 0.35f;  // 4/7
    Vector3 target = lead->GetPosition();
    for (std::size_t i = 0; i < 3; ++i) {
        const Vector3 expected = before[i] + (target - before[i]) * t;
        ExpectNear(Row(i).GetTransform()->GetPosition(), expected);
        target = Row(i).GetTransform()->GetPosition();
    }
    // A lead that stands still stops the rows.
    main->UpdatePrevPositions();
    const Vector3 p = Row(2).GetTransform()->GetPosition();
    pc->MoveUnits(1.0f);
    ExpectNear(Row(2).GetTransform()->GetPosition(), p);
}

TEST_F(CrowdTest, MoveSwitchesOffAnAgentSwitchedOnAgainAfterItsLastMove) {
    Load();
    Unit* u = Seated(0, 0);
    Unit* other = Seated(1, 0);
    ASSERT_NE(u->GetAgent(), nullptr);
    engine::NavMeshAgent* agent = u->GetAgent();
    u->AgentMove(Vector3(0, 0, 5));
    EXPECT_TRUE(agent->IsEnabled());
    u->Move(0.1f);
    EXPECT_FALSE(agent->IsEnabled());
    u->Move(0.1f);
    EXPECT_FALSE(agent->IsEnabled());
    // On again, by the unit's own walk, by a direct switch, or after another agent's: each time
    // the next Move finds it and switches it off.
    u->AgentMove(Vector3(0, 0, 5));
    u->Move(0.1f);
    EXPECT_FALSE(agent->IsEnabled());
    agent->SetEnabled(true);
    u->Move(0.1f);
    EXPECT_FALSE(agent->IsEnabled());
    other->AgentMove(Vector3(0, 0, 5));
    agent->SetEnabled(true);
    other->Move(0.1f);
    EXPECT_FALSE(other->GetAgent()->IsEnabled());
    u->Move(0.1f);
    EXPECT_FALSE(agent->IsEnabled());
}

TEST_F(CrowdTest, GapsFillFromTheRowBehindOneRowPerFrame) {
    Load();
    Unit* behind = Seated(1, 1);
    Unit* last = Seated(2, 1);
    Seated(0, 1)->Kill(false);
    Frame();
    // Each unit moves up one row, straight ahead on the same dot; the gap ends at
    // the back.
    pc->MoveUnits(1.0f);
    EXPECT_EQ(Seated(0, 1), behind);
    EXPECT_EQ(Seated(1, 1), last);
    EXPECT_EQ(Seated(2, 1), nullptr);
    EXPECT_EQ(RowCounts(), (std::vector<int>{3, 3, 2}));
    // The moved units keep their world place and ease onto their new dots.
    Frame();
    const float d0 = engine::math::Magnitude(behind->GetTransform()->GetLocalPosition());
    EXPECT_GT(d0, 0.3f);
    // A formation step of t = 1 closes a tenth of the offset (0.3 × t, at most
    // 0.1).
    Main* main = pc->GetMain();
    main->UpdatePrevPositions();
    main->GetTransform()->SetPosition(main->GetTransform()->GetPosition() +
                                      pc->GetRootMain()->Forward() * 0.35f);
    pc->MoveUnits(1.0f);
    EXPECT_NEAR(engine::math::Magnitude(behind->GetTransform()->GetLocalPosition()), d0 * 0.9f, 1e-3f);
}

TEST_F(CrowdTest, ARowTellsWhetherEveryDotIsSeatedAsItsDotsDo) {
    Load();
    UnitsLine& row = Row(0);
    const auto dots = [&row] {
        bool all = true;
        for (int k = 0; k < row.DotsCount(); ++k)
            all = all && row.CheckDot(k);
        return all;
    };
    EXPECT_TRUE(row.AllDotsSeated());
    // A unit that absorbs a hit leaves the list but keeps its dot.
    Unit* tough = Seated(0, 2);
    tough->hp = 2;
    row.RemoveUnit(tough);
    EXPECT_EQ(row.GetCount(), 2);
    EXPECT_TRUE(dots());
    EXPECT_TRUE(row.AllDotsSeated());
    // A unit that dies frees its dot at once, though it stays there until the frame ends.
    Seated(0, 1)->Kill(false);
    EXPECT_FALSE(dots());
    EXPECT_FALSE(row.AllDotsSeated());
    // Three listed units, one of them standing on another row's dot: that dot is free.
    UnitsLine& second = Row(1);
    EXPECT_TRUE(second.AllDotsSeated());
    Seated(1, 0)->GetTransform()->SetParent(Row(2).GetTransform()->GetChild(1), true);
    EXPECT_EQ(second.GetCount(), 3);
    EXPECT_FALSE(second.CheckDot(0));
    EXPECT_FALSE(second.AllDotsSeated());
}

TEST_F(CrowdTest, SteeringDropsAStepThatWouldReachTheLimit) {
    Load(
        R"({"type": "PlayerController", "fields": {"_limitOfsetMove": 3, "sensitivityMove": 1, "_speed": 1}})");
    bus->Fire(StartMenu::OnStartLevel{});
    Main* main = pc->GetMain();
    engine::Transform* lead = main->GetTransform();
    lead->SetLocalPosition(Vector3(2.9f, 0, 0));
    input->Press({540, 500});
    Frame(2);
    EXPECT_NEAR(lead->GetLocalPosition().x, 2.9f, 1e-5f);
    struct Case {
        float pixels;
        float expected;
    };
    // 1080 pixels are one screen width: 216 px is a step of 0.2, 54 px of 0.05.
    for (const Case& c : {Case{216, 2.9f}, Case{54, 2.95f}, Case{-540, 2.45f}, Case{0, 2.45f}}) {
        input->MoveTo({input->next.pointerPosition.x + c.pixels, 500});
        Frame();
        EXPECT_NEAR(lead->GetLocalPosition().x, c.expected, 1e-4f) << c.pixels;
    }
    // Pressed and released within one frame: no step, no drag left over.
    input->Release();
    Frame();
    input->Press({100, 500});
    input->Release();
    Frame();
    auto* steering = world.FindObjectOfType<Manager::Input>();
    ASSERT_NE(steering, nullptr);
    EXPECT_FALSE(steering->isBlock);
    EXPECT_EQ(steering->GetAxis(), Vector3(0));
    // The level's end stops the steering for good.
    input->Press({540, 500});
    Frame();
    bus->Fire(FinishLevelHandler::FinishSignal(false, 0, true));
    input->MoveTo({900, 500});
    Frame();
    EXPECT_EQ(steering->GetAxis(), Vector3(0));
}

TEST_F(CrowdTest, RunningMovesTheTrackPointAndTheRowsFollow) {
    Load(R"({"type": "PlayerController", "fields": {"_speed": 6}})");
    const Vector3 start = pc->GetRootMain()->GetPosition();
    bus->Fire(StartMenu::OnStartLevel{});
    Frame(61);
    const float travelled = engine::math::Distance(pc->GetRootMain()->GetPosition(), start);
    EXPECT_NEAR(travelled, 6.0f, 0.15f);
    // The column keeps close to one diameter per row behind the lead.
    const float gap =
        engine::math::Distance(Row(0).GetTransform()->GetPosition(), Row(1).GetTransform()->GetPosition());
    EXPECT_GT(gap, 0.1f);
    EXPECT_LT(gap, 0.35f);
    EXPECT_EQ(Seated(0, 0)->GetState(), Unit::State::Run);
}

TEST_F(CrowdTest, LevelUpPopsExistingUnitsAndLaterUnitsTakeTheLookWithTemplateHitPoints) {
    Load();
    Unit* u = Seated(0, 0);
    Player::Coin = 3;
    Frame();
    EXPECT_EQ(Player::LVL(), 1);
    EXPECT_EQ(u->hp, 2);
    auto* body = u->GetComponent<engine::BodyRenderer>();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->GetSharedMaterial(), nullptr);
    EXPECT_EQ(engine::Assets::NameOf(body->GetSharedMaterial().get()), "UnitGold");
    float peak = 0;
    for (int i = 0; i < 36; ++i) {
        Frame();
        peak = std::max(peak, u->GetTransform()->GetLocalScale().x);
    }
    EXPECT_NEAR(peak, 1.4f, 0.03f);  // the pop, then the resting size
    EXPECT_NEAR(u->GetTransform()->GetLocalScale().x, 1.15f, 0.01f);
    pc->AddUnits(1);
    Unit* later = Seated(3, 0);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->hp, 1);
    EXPECT_FLOAT_EQ(later->GetTransform()->GetLocalScale().x, 1.15f);
    EXPECT_EQ(engine::Assets::NameOf(later->GetComponent<engine::BodyRenderer>()->GetSharedMaterial().get()),
              "UnitGold");
}

TEST_F(CrowdTest, OneLevelPerFrame) {
    Load();
    std::vector<int> hps;
    Player::OnLvlUp.Add(
        [&](int hp, engine::Vector2, std::shared_ptr<engine::Material>) { hps.push_back(hp); }, pc);
    Player::Coin = 11;
    Frame();
    EXPECT_EQ(Player::LVL(), 1);
    EXPECT_EQ(hps, (std::vector<int>{2}));
    Frame();
    EXPECT_EQ(Player::LVL(), 2);
    EXPECT_EQ(hps, (std::vector<int>{2, 3}));
    Frame(3);
    EXPECT_EQ(hps.size(), 2u);
    EXPECT_EQ(Seated(0, 0)->hp, 3);
}

TEST_F(CrowdTest, AddUnitsStopsAtTheCrowdBound) {
    Load();
    engine::LogCapture log;
    pc->AddUnits(PlayerController::kMaxUnits);
    EXPECT_EQ(pc->GetCountUnits(), PlayerController::kMaxUnits);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "at most"));
    pc->AddUnits(std::numeric_limits<int>::max());
    EXPECT_EQ(pc->GetCountUnits(), PlayerController::kMaxUnits);
}

TEST_F(CrowdTest, ADroppedUnitBecomesAJointedBodyThatPhysicsThrows) {
    Load();
    Unit* u = Seated(2, 0);
    engine::GameObject* body = u->GetGameObject();
    rec.Clear();
    u->Drop(Vector3(0, 2, 5), engine::math::Identity());
    EXPECT_EQ(rec.order, (std::vector<std::string>{"Unit", "GroupRemove"}));
    EXPECT_EQ(body->GetTransform()->GetParent(), nullptr);
    EXPECT_EQ(Row(2).GetCount(), 2);
    Frame();
    ASSERT_TRUE(engine::Alive(body));
    EXPECT_EQ(body->GetComponent<Unit>(), nullptr);
    EXPECT_EQ(body->GetComponent<Ragdoll>(), nullptr);
    auto* rb = body->GetComponent<engine::Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_TRUE(rb->IsDynamic());
    EXPECT_FALSE(body->GetComponent<engine::CapsuleCollider>()->IsEnabled());
    engine::Transform* head = body->GetTransform()->Find("Pelvis/MiddleSpine/Head");
    ASSERT_NE(head, nullptr);
    auto* joint = head->GetGameObject()->GetComponent<engine::CharacterJoint>();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetConnectedBody(),
              head->GetParent()->GetGameObject()->GetComponent<engine::Rigidbody>());
    EXPECT_TRUE(head->GetGameObject()->GetComponent<engine::Collider>()->IsEnabled());
    // The push: sideways and upward within the spread, forward exactly
    // randomRagdoll.z.
    const Vector3 v = rb->GetVelocity();
    EXPECT_LE(std::fabs(v.x), 1.2f);
    EXPECT_GT(v.y, 0.5f);
}

TEST_F(CrowdTest, PointerHelpersInScreenFractionsAndDragSigns) {
    Load();
    input->Press({270, 480});
    Frame();
    EXPECT_EQ(InputNormalized::GetMousePos(), engine::Vector2(0.25f, 0.25f));
    EXPECT_EQ(InputExtensionMethods::GetDragDirection({300, 480}), engine::Vector2(-1, 0));
    EXPECT_EQ(InputExtensionMethods::GetDragDirection({200, 500}), engine::Vector2(1, -1));
}

TEST(GameEvent, SkipsHandlersOfGoneOwnersAndKeepsItsWalkWhenAHandlerLeaves) {
    engine::World world;
    engine::GameObject* owner = engine::GameObject::Create("Owner");
    GameEvent<int> event;
    std::vector<std::string> calls;
    std::uint64_t second = 0;
    event.Add([&](int v) { calls.push_back("first" + std::to_string(v)); });
    second = event.Add([&](int) {
        calls.push_back("second");
        event.Remove(second);
    });
    event.Add([&](int) { calls.push_back("owned"); }, owner);
    event.Add([&](int) { calls.push_back("last"); });
    event.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first1", "second", "owned", "last"}));
    calls.clear();
    engine::Destroy(owner);
    world.Tick(1.0f / 60.0f);
    event.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first2", "last"}));
}
