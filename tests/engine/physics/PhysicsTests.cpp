#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>

#include "PhysicsFixtures.h"
#include "engine/core/SceneLoader.h"

using namespace engine;
using namespace phystest;

std::vector<std::string>& phystest::Journal() {
    static std::vector<std::string> j;
    return j;
}

SWL_TYPE_NAMED(phystest::Listener, engine::Behaviour, "Listener") {
    t.Field("tag", &phystest::Listener::tag);
}

namespace {

constexpr float kStep = 0.02f;

struct PhysicsTest : ::testing::Test {
    PhysicsTest() { Journal().clear(); }
    ~PhysicsTest() override { Journal().clear(); }
    /// One frame holding exactly one physics step.
    void Step(int n = 1) { world.Run(n, kStep); }
    World world;
    PhysicsSystem& physics = world.GetSystem<PhysicsSystem>();
};

TEST_F(PhysicsTest, ChildTriggerReachesTheBodyObjectAndTheUnit) {
    // A gate: a still body on the gate's object, the trigger on its child.
    GameObject* gate = GameObject::Create("Gate");
    gate->GetTransform()->SetPosition(Vector3(0, 0, 5));
    gate->AddComponent<Rigidbody>()->SetIsKinematic(true);
    gate->AddComponent<Listener>();
    GameObject* panel = MakeBox("Panel", Vector3(0, 1, 5), Vector3(4, 2, 0.2f), true, gate->GetTransform());
    panel->AddComponent<Listener>();
    GameObject* unit = MakeUnit("Unit", Vector3(0, 0, 0));
    unit->AddComponent<Listener>();

    for (int i = 0; i < 60; ++i) {
        unit->GetTransform()->Translate(Vector3(0, 0, 0.2f));
        Step();
    }
    // Lower id first: the panel's collider was enabled before the unit's.
    std::vector<std::string> expected = {
        "Panel:TriggerEnter:Unit", "Gate:TriggerEnter:Unit", "Unit:TriggerEnter:Panel",
        "Panel:TriggerExit:Unit",  "Gate:TriggerExit:Unit",  "Unit:TriggerExit:Panel",
    };
    EXPECT_EQ(Journal(), expected);
}

TEST_F(PhysicsTest, CrowdThroughTriggersGivesOneEntryAndOneExitPerPair) {
    // Three wide, ten rows, packed so that neighbours touch; two gates and a finish on the way.
    std::vector<GameObject*> units;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 3; ++c) {
            GameObject* u = MakeUnit(Named("U", r * 3 + c), Vector3((c - 1) * 0.5f, 0, -r * 0.5f));
            u->AddComponent<Listener>();
            units.push_back(u);
        }
    for (int g = 0; g < 3; ++g)
        MakeBox(Named("T", g), Vector3(0, 1, 4.0f + g * 4), Vector3(3, 2, 0.5f), true)
            ->AddComponent<Rigidbody>()
            ->SetIsKinematic(true);
    for (int i = 0; i < 150; ++i) {
        for (GameObject* u : units)
            u->GetTransform()->Translate(Vector3(0, 0, 0.15f));
        Step();
    }
    std::map<std::string, std::vector<std::string>> perPair;
    for (const std::string& e : Journal()) {
        auto first = e.find(':'), last = e.rfind(':');
        perPair[e.substr(0, first) + "|" + e.substr(last + 1)].push_back(
            e.substr(first + 1, last - first - 1));
    }
    int triggerPairs = 0;
    for (auto& [pair, calls] : perPair) {
        if (calls.front().starts_with("Trigger")) {
            ++triggerPairs;
            EXPECT_EQ(calls, (std::vector<std::string>{"TriggerEnter", "TriggerExit"})) << pair;
        } else {
            // Packed neighbours touch once and keep touching while they move as one block.
            EXPECT_EQ(calls, (std::vector<std::string>{"CollisionEnter"})) << pair;
        }
    }
    EXPECT_EQ(triggerPairs, 30 * 3);
    // Side by side (0.5 apart, radius 0.25) and front to back: 20 + 27 touching pairs, both sides.
    EXPECT_EQ(Count("U4:CollisionEnter:U1") + Count("U4:CollisionEnter:U3") + Count("U4:CollisionEnter:U5") +
                  Count("U4:CollisionEnter:U7"),
              4);
}

TEST_F(PhysicsTest, CoinTouchedByTwoUnitsInOneStepHearsEachPairOnceInOrder) {
    GameObject* coin = GameObject::Create("Coin");
    coin->GetTransform()->SetPosition(Vector3(0, 0.5f, 0));
    coin->AddComponent<SphereCollider>()->SetRadius(0.3f);
    coin->AddComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeAll);
    auto* taker = coin->AddComponent<Listener>();
    int taken = 0;
    taker->react = [&](Listener& self, Collider&, bool enter) {
        if (enter && taken++ == 0)
            Destroy(self.GetGameObject());
    };
    GameObject* a = MakeUnit("A", Vector3(-5, 0, 0));
    GameObject* b = MakeUnit("B", Vector3(5, 0, 0));
    a->AddComponent<Listener>();
    b->AddComponent<Listener>();
    Step();
    EXPECT_TRUE(Journal().empty());
    b->GetTransform()->SetPosition(Vector3(0.4f, 0, 0));
    a->GetTransform()->SetPosition(Vector3(-0.4f, 0, 0));
    Step();
    std::vector<std::string> expected = {"Coin:CollisionEnter:A", "A:CollisionEnter:Coin",
                                         "Coin:CollisionEnter:B", "B:CollisionEnter:Coin",
                                         // The coin goes at the end of the frame: both pairs end, and
                                         // only the units, which stay, hear it.
                                         "A:CollisionExit:Coin", "B:CollisionExit:Coin"};
    EXPECT_EQ(Journal(), expected);
    EXPECT_EQ(taken, 2);  // the second call found the coin already taken
    Step();
    EXPECT_EQ(Journal().size(), expected.size());
}

TEST_F(PhysicsTest, ChangesMadeInsideCallbacksAreSafe) {
    enum class Act { DestroyOther, DisableOwnCollider, DeactivateSelf, DisableOtherCollider, DestroySelf };
    struct Case {
        Act act;
        std::vector<std::string> triggerCalls;
    };
    const std::string ze = "Zone:TriggerEnter:", zx = "Zone:TriggerExit:";
    auto ue = [](int i) { return Named("U", i) + ":TriggerEnter:Zone"; };
    auto ux = [](int i) { return Named("U", i) + ":TriggerExit:Zone"; };
    const Case cases[] = {
        // Destroyed units still hear this step's calls; at their end only the zone hears the exit.
        {Act::DestroyOther,
         {ze + "U0", ue(0), ze + "U1", ue(1), ze + "U2", ue(2), zx + "U0", zx + "U1", zx + "U2"}},
        // The entries still due when the zone's collider went are dropped; the one made ends at once.
        {Act::DisableOwnCollider, {ze + "U0", ue(0), zx + "U0", ux(0)}},
        // An inactive object hears nothing.
        {Act::DeactivateSelf, {ze + "U0", ue(0), ux(0)}},
        {Act::DisableOtherCollider,
         {ze + "U0", ue(0), ze + "U1", ue(1), ze + "U2", ue(2), zx + "U0", ux(0), zx + "U1", ux(1), zx + "U2",
          ux(2)}},
        {Act::DestroySelf, {ze + "U0", ue(0), ze + "U1", ue(1), ze + "U2", ue(2), ux(0), ux(1), ux(2)}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(int(tc.act));
        world.NewScene();
        Journal().clear();
        GameObject* zone = MakeBox("Zone", Vector3(0, 0.5f, 0), Vector3(2, 1, 2), true);
        auto* l = zone->AddComponent<Listener>();
        Act act = tc.act;
        l->react = [act](Listener& self, Collider& other, bool enter) {
            if (!enter)
                return;
            switch (act) {
                case Act::DestroyOther:
                    Destroy(other.GetGameObject());
                    break;
                case Act::DisableOwnCollider:
                    self.GetComponent<BoxCollider>()->SetEnabled(false);
                    break;
                case Act::DeactivateSelf:
                    self.GetGameObject()->SetActive(false);
                    break;
                case Act::DisableOtherCollider:
                    other.SetEnabled(false);
                    break;
                case Act::DestroySelf:
                    Destroy(self.GetGameObject());
                    break;
            }
        };
        for (int i = 0; i < 3; ++i)
            MakeUnit(Named("U", i), Vector3(i * 0.3f - 0.3f, 0, 0))->AddComponent<Listener>();
        Step(3);
        std::vector<std::string> calls;
        for (const std::string& e : Journal())
            if (e.find(":Trigger") != std::string::npos)
                calls.push_back(e);
        EXPECT_EQ(calls, tc.triggerCalls);
    }
}

TEST_F(PhysicsTest, PairsEndAtOnceWhenAColliderGoesAwayBetweenSteps) {
    GameObject* zone = MakeBox("Zone", Vector3(0, 0.5f, 0), Vector3(2, 1, 2), true);
    zone->AddComponent<Listener>();
    GameObject* unit = MakeUnit("Unit", Vector3(0, 0, 0));
    unit->AddComponent<Listener>();
    Step();
    ASSERT_EQ(Journal().size(), 2u);
    // Disabled by game code: both sides hear the exit inside the call, the collider still there.
    unit->GetComponent<CapsuleCollider>()->SetEnabled(false);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Zone:TriggerEnter:Unit", "Unit:TriggerEnter:Zone",
                                                   "Zone:TriggerExit:Unit", "Unit:TriggerExit:Zone"}));
    Step();
    EXPECT_EQ(Journal().size(), 4u);
    // Enabled again: a new entry at the next step.
    unit->GetComponent<CapsuleCollider>()->SetEnabled(true);
    Step();
    EXPECT_EQ(Journal().back(), "Unit:TriggerEnter:Zone");
    EXPECT_EQ(physics.PairCount(), 1u);
    // A scene change ends everything silently.
    Journal().clear();
    world.NewScene();
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(physics.PairCount(), 0u);
    EXPECT_EQ(physics.ColliderCount(), 0u);
}

TEST_F(PhysicsTest, FrozenAxesHoldWhileFreeAxesFall) {
    GameObject* go = GameObject::Create("Body");
    go->GetTransform()->SetPosition(Vector3(1, 10, 2));
    go->AddComponent<SphereCollider>();
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetConstraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ |
                       RigidbodyConstraints::FreezeRotation);
    rb->SetVelocity(Vector3(5, 0, 5));
    rb->AddForce(Vector3(0, 0, 100), ForceMode::Impulse);
    rb->SetAngularVelocity(Vector3(3, 3, 3));
    Step(50);  // one second
    Vector3 p = go->GetTransform()->GetPosition();
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.z, 2);
    EXPECT_NEAR(p.y, 10 - 0.5f * 9.81f, 0.15f);
    EXPECT_NEAR(glm::dot(go->GetTransform()->GetRotation(), Quaternion(1, 0, 0, 0)), 1, 1e-5);

    // Frozen on all axes: the body stays where game code puts it.
    GameObject* still = GameObject::Create("Still");
    still->GetTransform()->SetPosition(Vector3(5, 3, 0));
    still->AddComponent<BoxCollider>();
    still->AddComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeAll);
    Step(10);
    EXPECT_EQ(still->GetTransform()->GetPosition(), Vector3(5, 3, 0));
    still->GetTransform()->SetPosition(Vector3(6, 3, 0));
    Step(10);
    EXPECT_EQ(still->GetTransform()->GetPosition(), Vector3(6, 3, 0));
}

TEST_F(PhysicsTest, ImpulseAndVelocityChangeOnADynamicBody) {
    GameObject* go = GameObject::Create("Body");
    go->AddComponent<BoxCollider>();
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetMass(2);
    rb->SetUseGravity(false);
    rb->SetAngularDrag(0);
    rb->AddForce(Vector3(4, 0, 0), ForceMode::Impulse);  // 4 / 2 kg = 2 m/s
    Step();
    EXPECT_NEAR(rb->GetVelocity().x, 2, 1e-4);
    rb->AddForce(Vector3(0, 1, 0), ForceMode::VelocityChange);
    Step();
    EXPECT_NEAR(rb->GetVelocity().y, 1, 1e-4);
    Step(48);
    Vector3 p = go->GetTransform()->GetPosition();
    EXPECT_NEAR(p.x, 2.0f, 0.05f);  // one second at 2 m/s
    EXPECT_NEAR(p.y, 0.98f, 0.05f);
    // A steady force for a second: a = F / m.
    rb->SetVelocity(Vector3(0));
    for (int i = 0; i < 50; ++i) {
        rb->AddForce(Vector3(0, 0, 4), ForceMode::Force);
        Step();
    }
    EXPECT_NEAR(rb->GetVelocity().z, 2, 0.05);
    // A kinematic body ignores forces.
    rb->SetIsKinematic(true);
    rb->AddForce(Vector3(100, 0, 0), ForceMode::Impulse);
    Vector3 before = go->GetTransform()->GetPosition();
    Step(5);
    EXPECT_EQ(go->GetTransform()->GetPosition(), before);
}

TEST_F(PhysicsTest, JointChainFallsAndStaysConnected) {
    std::vector<Rigidbody*> bodies;
    std::vector<CharacterJoint*> joints;
    for (int i = 0; i < 4; ++i) {
        GameObject* link = GameObject::Create(Named("Link", i));
        link->GetTransform()->SetPosition(Vector3(i * 0.6f, 20, 0));
        auto* cap = link->AddComponent<CapsuleCollider>();
        cap->SetDirection(0);
        cap->SetHeight(0.5f);
        cap->SetRadius(0.1f);
        bodies.push_back(link->AddComponent<Rigidbody>());
        if (i > 0) {
            auto* j = link->AddComponent<CharacterJoint>();
            j->SetAnchor(Vector3(-0.3f, 0, 0));
            j->SetConnectedBody(bodies[i - 1]);
            joints.push_back(j);
        }
    }
    bodies[3]->AddForce(Vector3(0, 0, 2), ForceMode::Impulse);
    Step(50);
    // Free fall for a second, as one piece.
    float y = bodies[0]->GetPosition().y;
    EXPECT_LT(y, 20 - 4.0f);
    for (CharacterJoint* j : joints) {
        Vector3 here = j->GetTransform()->TransformPoint(j->GetAnchor());
        Vector3 there = j->GetConnectedBody()->GetTransform()->TransformPoint(j->GetConnectedAnchor());
        EXPECT_LT(glm::length(here - there), 0.05f);
    }
    EXPECT_NEAR(joints[0]->GetConnectedAnchor().x, 0.3f, 1e-4);  // found automatically
    // Links stay a link's length apart.
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(glm::length(bodies[i]->GetPosition() - bodies[i - 1]->GetPosition()), 0.6f, 0.06f);
}

TEST_F(PhysicsTest, RaycastOnFlatGroundAndOnASlope) {
    GameObject* ground = MakeBox("Ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20), false);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(1, 2, 1), Vector3(0, -1, 0), hit, 5.0f));
    EXPECT_NEAR(hit.distance, 2, 1e-4);
    EXPECT_NEAR(hit.point.y, 0, 1e-4);
    EXPECT_NEAR(hit.normal.y, 1, 1e-4);
    EXPECT_EQ(hit.collider, ground->GetComponent<BoxCollider>());
    EXPECT_FALSE(Physics::Raycast(Vector3(1, 2, 1), Vector3(0, -1, 0), hit, 1.5f));
    // Off the layer mask: no hit.
    ground->SetLayer(8);
    EXPECT_FALSE(Physics::Raycast(Vector3(1, 2, 1), Vector3(0, -1, 0), hit, 5.0f, ~(1 << 8)));
    ground->SetLayer(0);

    // A 30 degree slope through the origin, rising toward -x.
    GameObject* slope = GameObject::Create("Slope");
    slope->GetTransform()->SetPosition(Vector3(0, 10, 0));
    GameObject* plate =
        MakeBox("Plate", Vector3(0, 0, 0), Vector3(10, 0.2f, 10), false, slope->GetTransform());
    plate->GetTransform()->SetLocalPosition(Vector3(0, -0.1f, 0));
    slope->GetTransform()->SetRotation(math::Euler(0, 0, 30));
    Physics::SyncTransforms();
    Vector3 up = slope->GetTransform()->Up();
    float x = 1.0f;
    float surfaceY = 10 - up.x * x / up.y;  // the plane through (0, 10, 0) with normal `up`
    ASSERT_TRUE(Physics::Raycast(Vector3(x, 14, 0), Vector3(0, -1, 0), hit, 10.0f));
    EXPECT_NEAR(hit.distance, 14 - surfaceY, 1e-3);
    EXPECT_NEAR(std::acos(glm::dot(hit.normal, Vector3(0, 1, 0))) * math::Rad2Deg, 30, 0.01);
    EXPECT_EQ(hit.collider, plate->GetComponent<BoxCollider>());

    // The ground test of a standing capsule: the ray starts inside the capsule, hits the ground.
    GameObject* unit = MakeUnit("Unit", Vector3(3, 0, 3));
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast(Vector3(3, 0.01f, 3), Vector3(0, -1, 0), hit, 1.0f));
    EXPECT_NEAR(hit.distance, 0.01f, 1e-4);
    EXPECT_EQ(hit.collider, ground->GetComponent<BoxCollider>());
    // Triggers follow the global setting unless asked.
    unit->GetComponent<CapsuleCollider>()->SetIsTrigger(true);
    EXPECT_TRUE(Physics::Raycast(Vector3(3, 5, 3), Vector3(0, -1, 0), hit, 10.0f));
    EXPECT_EQ(hit.collider, unit->GetComponent<CapsuleCollider>());
    EXPECT_NEAR(hit.distance, 5 - 1.0f, 1e-4);
    EXPECT_TRUE(Physics::Raycast(Vector3(3, 5, 3), Vector3(0, -1, 0), hit, 10.0f,
                                 layers::kDefaultRaycastLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, ground->GetComponent<BoxCollider>());
    auto near = Physics::OverlapSphere(Vector3(3, 0.5f, 3), 0.1f);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0], unit->GetComponent<CapsuleCollider>());
}

TEST_F(PhysicsTest, DynamicBodyLandsRestsAndFollowsATeleport) {
    GameObject* ground = MakeBox("Ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20), false);
    ground->AddComponent<Listener>();
    GameObject* ball = GameObject::Create("Ball");
    ball->GetTransform()->SetPosition(Vector3(0, 2, 0));
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    auto* rb = ball->AddComponent<Rigidbody>();
    ball->AddComponent<Listener>();
    Step(150);
    EXPECT_NEAR(ball->GetTransform()->GetPosition().y, 0.5f, 0.03f);
    // Resting contact does not flicker.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"Ground:CollisionEnter:Ball", "Ball:CollisionEnter:Ground"}));
    EXPECT_EQ(rb->GetVelocity().y, rb->GetVelocity().y);  // not NaN
    ASSERT_FALSE(ball->GetComponent<Listener>()->lastCollision.contacts.empty());
    EXPECT_NEAR(ball->GetComponent<Listener>()->lastCollision.contacts[0].normal.y, 1, 1e-3);
    // Game code lifts it: the next step starts from there and the contact ends.
    ball->GetTransform()->SetPosition(Vector3(0, 5, 0));
    Step();
    EXPECT_GT(ball->GetTransform()->GetPosition().y, 4.9f);
    EXPECT_EQ(Journal().back(), "Ball:CollisionExit:Ground");
}

TEST_F(PhysicsTest, BodiesThatFellOffTheWorldSleepUntilGameCodeMovesThem) {
    // A ground, and a crowd of bodies that follow their transforms standing on it.
    MakeBox("Ground", Vector3(0, -0.5f, 0), Vector3(10, 1, 10), false);
    for (int i = 0; i < 20; ++i)
        MakeUnit(Named("U", i), Vector3(-4 + (i % 5) * 0.6f, 0, (i / 5) * 0.6f));
    // A jointed pair of links and a ball, all off the edge of the ground.
    std::vector<Rigidbody*> links;
    for (int i = 0; i < 2; ++i) {
        GameObject* link = GameObject::Create(Named("Link", i));
        link->GetTransform()->SetPosition(Vector3(20 + i * 0.6f, 1, 0));
        link->AddComponent<SphereCollider>()->SetRadius(0.2f);
        links.push_back(link->AddComponent<Rigidbody>());
        if (i > 0)
            link->AddComponent<CharacterJoint>()->SetConnectedBody(links[0]);
    }
    GameObject* ball = GameObject::Create("Ball");
    ball->GetTransform()->SetPosition(Vector3(-20, 1, 0));
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    auto* rb = ball->AddComponent<Rigidbody>();
    ball->AddComponent<Listener>();

    // Two seconds of free fall take them about 20 m down: still falling.
    Step(100);
    EXPECT_LT(ball->GetTransform()->GetPosition().y, -15.0f);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_EQ(physics.SimulatedBodyCount(), 3u);
    // Past 50 m below the ground they stop where they are, asleep, and the simulation is idle.
    Step(150);
    const float y = ball->GetTransform()->GetPosition().y;
    EXPECT_LT(y, -50.0f);
    EXPECT_GT(y, -80.0f);
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(rb->GetVelocity(), Vector3(0));
    for (Rigidbody* link : links)
        EXPECT_TRUE(link->IsSleeping());
    EXPECT_EQ(physics.SimulatedBodyCount(), 0u);
    const float linkGap = glm::length(links[1]->GetPosition() - links[0]->GetPosition());
    Step(50);
    EXPECT_EQ(ball->GetTransform()->GetPosition().y, y);
    EXPECT_NEAR(glm::length(links[1]->GetPosition() - links[0]->GetPosition()), linkGap, 1e-5f);

    // Game code puts the ball back above the ground: it falls, lands and rests there.
    ball->GetTransform()->SetPosition(Vector3(3, 2, 3));
    Step(150);
    EXPECT_NEAR(ball->GetTransform()->GetPosition().y, 0.5f, 0.03f);
    EXPECT_EQ(Count("Ball:CollisionEnter:Ground"), 1);
    // A push wakes the links, and they fall on together, still joined.
    const float linkY = links[0]->GetPosition().y;
    links[0]->AddForce(Vector3(0, 0, 1), ForceMode::Impulse);
    Step(10);
    EXPECT_FALSE(links[0]->IsSleeping());
    EXPECT_FALSE(links[1]->IsSleeping());
    EXPECT_LT(links[0]->GetPosition().y, linkY - 0.1f);
    EXPECT_GT(links[0]->GetPosition().z, 0.1f);
    EXPECT_NEAR(glm::length(links[1]->GetPosition() - links[0]->GetPosition()), linkGap, 0.06f);
}

TEST_F(PhysicsTest, WithNothingToFallPastBodiesFallOn) {
    GameObject* ball = GameObject::Create("Ball");
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    auto* rb = ball->AddComponent<Rigidbody>();
    Step(250);
    EXPECT_LT(ball->GetTransform()->GetPosition().y, -100.0f);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_LT(rb->GetVelocity().y, -40.0f);
}

TEST_F(PhysicsTest, ABodyThatComesOrGoesTakesOrLeavesTheCollidersBelowItOnly) {
    // A trigger that overlaps two boxes, each the child of an object without a body yet.
    GameObject* zone = MakeBox("Zone", Vector3(0, 0, 0), Vector3(10, 2, 2), true);
    zone->AddComponent<Listener>();
    GameObject* p = GameObject::Create("P");
    p->AddComponent<Listener>();
    MakeBox("PBox", Vector3(-2, 0, 0), Vector3(1, 1, 1), false, p->GetTransform());
    GameObject* q = GameObject::Create("Q");
    q->AddComponent<Listener>();
    MakeBox("QBox", Vector3(2, 0, 0), Vector3(1, 1, 1), false, q->GetTransform());
    Step();
    EXPECT_TRUE(Journal().empty());  // no body: nothing reports
    // P gets a body: its box's pair with the zone begins, heard on P too; Q's box stays silent.
    auto* body = p->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Zone:TriggerEnter:PBox", "P:TriggerEnter:Zone"}));
    Journal().clear();
    // The body goes: the box has no body again and its pair ends.
    body->SetEnabled(false);
    Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Zone:TriggerExit:PBox"}));
    Journal().clear();
    // Q gets one, then P again: each takes only its own box.
    q->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Step();
    body->SetEnabled(true);
    Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Zone:TriggerEnter:QBox", "Q:TriggerEnter:Zone",
                                                   "Zone:TriggerEnter:PBox", "P:TriggerEnter:Zone"}));
}

TEST_F(PhysicsTest, CompoundBodyFallsAsOnePieceAndItsCopiesToo) {
    MakeBox("Ground", Vector3(0, -0.5f, 0), Vector3(40, 1, 40), false);
    // A body whose only collider sits on a child: the child's contacts also reach the body's object.
    GameObject* body = GameObject::Create("Body");
    body->GetTransform()->SetPosition(Vector3(0, 3, 0));
    body->AddComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeRotation);
    body->AddComponent<Listener>();
    GameObject* foot = MakeBox("Foot", Vector3(0, 2.5f, 0), Vector3(1, 0.2f, 1), false, body->GetTransform());
    GameObject* copy = world.Instantiate(*body, Vector3(5, 3, 0), Quaternion(1, 0, 0, 0));
    copy->SetName("Copy");
    Step(100);
    for (GameObject* b : {body, copy}) {
        EXPECT_NEAR(b->GetTransform()->GetPosition().y, 0.6f, 0.03f) << b->GetName();  // foot on the ground
        EXPECT_NEAR(b->GetTransform()->GetChild(0)->GetPosition().y - b->GetTransform()->GetPosition().y,
                    -0.5f, 1e-4);
    }
    EXPECT_EQ(Count("Body:CollisionEnter:Ground"), 1);
    EXPECT_EQ(Count("Copy:CollisionEnter:Ground"), 1);
    EXPECT_EQ(foot->GetComponent<BoxCollider>()->GetAttachedRigidbody(), body->GetComponent<Rigidbody>());
}

TEST_F(PhysicsTest, DynamicBodiesRestOnKinematicBodiesNearThem) {
    // A moving platform (kinematic) catches a falling ball; a crowd far away plays no part.
    GameObject* platform = MakeBox("Platform", Vector3(0, -0.5f, 0), Vector3(4, 1, 4), false);
    platform->AddComponent<Rigidbody>()->SetIsKinematic(true);
    for (int i = 0; i < 50; ++i)
        MakeUnit(Named("U", i), Vector3(100 + (i % 5) * 0.5f, 0, (i / 5) * 0.5f));
    GameObject* ball = GameObject::Create("Ball");
    ball->GetTransform()->SetPosition(Vector3(0, 3, 0));
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    ball->AddComponent<Rigidbody>();
    Step(100);
    EXPECT_NEAR(ball->GetTransform()->GetPosition().y, 0.5f, 0.03f);
    // The platform rises a metre: the ball rides up with it (sunk in a little while it is pushed).
    for (int i = 0; i < 50; ++i) {
        platform->GetComponent<Rigidbody>()->MovePosition(Vector3(0, -0.5f + 0.02f * float(i + 1), 0));
        Step();
    }
    EXPECT_NEAR(ball->GetTransform()->GetPosition().y, 1.45f, 0.1f);
    Step(25);
    EXPECT_NEAR(ball->GetTransform()->GetPosition().y, 1.5f, 0.03f);
}

TEST_F(PhysicsTest, KinematicMoveTakesEffectAtTheNextStep) {
    GameObject* go = MakeUnit("Unit", Vector3(0, 0, 0));
    auto* rb = go->GetComponent<Rigidbody>();
    rb->MovePosition(Vector3(0, 0, 1));
    rb->MoveRotation(math::Euler(0, 90, 0));
    EXPECT_EQ(go->GetTransform()->GetPosition(), Vector3(0));
    Step();
    EXPECT_NEAR(glm::length(go->GetTransform()->GetPosition() - Vector3(0, 0, 1)), 0, 1e-6);
    EXPECT_NEAR(go->GetTransform()->Forward().x, 1, 1e-5);
    EXPECT_NEAR(rb->GetVelocity().z, 1 / kStep, 1e-2);
}

TEST_F(PhysicsTest, KinematicBodiesReportTheirStepMoveWhereverTheirCollidersSit) {
    // Bodies with their collider on their own object, only on a child, or with none at all. The
    // second one goes away midway, so that the last body takes its place in the system's table,
    // and a new body without a collider comes after them.
    struct Case {
        const char* name;
        int colliders;  // 0 none, 1 on the object, 2 on a child only
        Vector3 step;   // moved by this much each step
    };
    const Case cases[] = {{"Own", 1, {1, 0, 0}},   {"Gone", 1, {0, 0, 1}},  {"Child", 2, {0, 0.5f, 0}},
                          {"Bare", 0, {0, 0, -2}}, {"Last", 1, {-1, 0, 1}}, {"Late", 0, {0, 3, 0}}};
    std::vector<Rigidbody*> bodies;
    auto add = [&](const Case& c) {
        GameObject* go = GameObject::Create(c.name);
        if (c.colliders == 1)
            go->AddComponent<SphereCollider>();
        if (c.colliders == 2)
            MakeBox(std::string(c.name) + "Box", Vector3(0), Vector3(1), false, go->GetTransform());
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetIsKinematic(true);
        bodies.push_back(rb);
    };
    for (int i = 0; i < 5; ++i)
        add(cases[i]);
    for (int frame = 0; frame < 6; ++frame) {
        if (frame == 3) {
            bodies[1]->GetGameObject()->SetActive(false);
            add(cases[5]);
        }
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            Transform* t = bodies[i]->GetTransform();
            t->SetPosition(t->GetPosition() + cases[i].step);
        }
        Step();
        for (std::size_t i = 0; i < bodies.size(); ++i)
            if (i != 1 || frame < 3) {
                EXPECT_NEAR(glm::length(bodies[i]->GetVelocity() - cases[i].step / kStep), 0, 1e-3)
                    << cases[i].name << " frame " << frame;
            }
    }
    // Standing still: no velocity.
    Step();
    for (std::size_t i = 0; i < bodies.size(); ++i)
        if (i != 1) {
            EXPECT_NEAR(glm::length(bodies[i]->GetVelocity()), 0, 1e-4) << cases[i].name;
        }
}

TEST_F(PhysicsTest, ALayerChangedBetweenStepsCountsAtTheNextStep) {
    physics.IgnoreLayerCollision(8, 9, true);
    GameObject* a = MakeUnit("A", Vector3(0));
    GameObject* b = MakeUnit("B", Vector3(0.3f, 0, 0));
    a->AddComponent<Listener>();
    a->SetLayer(8);
    b->SetLayer(9);
    Step(2);
    EXPECT_TRUE(Journal().empty());
    b->SetLayer(8);
    Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"A:CollisionEnter:B"}));
    Step(3);  // steps in which no layer changed keep what they read
    EXPECT_EQ(Journal().size(), 1u);
    a->SetLayer(9);
    Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"A:CollisionEnter:B", "A:CollisionExit:B"}));
}

TEST_F(PhysicsTest, AMoveAskedOfABodyThatIsNotEnabledWaitsForIt) {
    GameObject* a = MakeUnit("A", Vector3(0));
    GameObject* b = MakeUnit("B", Vector3(5, 0, 0));
    auto* ra = a->GetComponent<Rigidbody>();
    auto* rb = b->GetComponent<Rigidbody>();
    Step();
    // A's move is asked, then its body is disabled before the step: the move waits.
    ra->MovePosition(Vector3(0, 0, 3));
    ra->SetEnabled(false);
    // B is destroyed with a move pending: the step carries on without it.
    rb->MovePosition(Vector3(9, 0, 0));
    world.Destroy(b);
    Step();
    EXPECT_EQ(a->GetTransform()->GetPosition(), Vector3(0));
    ra->SetEnabled(true);
    Step();
    EXPECT_NEAR(glm::length(a->GetTransform()->GetPosition() - Vector3(0, 0, 3)), 0, 1e-6);
}

TEST_F(PhysicsTest, ACollidersBoundsFollowItsStepsAndStayWhenItIsDisabled) {
    GameObject* go = MakeUnit("Unit", Vector3(0));
    auto* cap = go->GetComponent<CapsuleCollider>();
    Step();
    EXPECT_NEAR(glm::length(cap->GetBoundsMin() - Vector3(-0.25f, 0, -0.25f)), 0, 1e-5);
    EXPECT_NEAR(glm::length(cap->GetBoundsMax() - Vector3(0.25f, 1, 0.25f)), 0, 1e-5);
    go->GetTransform()->SetPosition(Vector3(2, 0, 0));
    cap->SetRadius(0.5f);
    Step();
    EXPECT_NEAR(glm::length(cap->GetBoundsMin() - Vector3(1.5f, 0, -0.5f)), 0, 1e-5);
    // Disabled and moved on: the bounds are the last the physics saw, also once enabled again
    // until the next step.
    cap->SetEnabled(false);
    go->GetTransform()->SetPosition(Vector3(7, 0, 0));
    Step();
    EXPECT_NEAR(glm::length(cap->GetBoundsMax() - Vector3(2.5f, 1, 0.5f)), 0, 1e-5);
    cap->SetEnabled(true);
    EXPECT_NEAR(glm::length(cap->GetBoundsMax() - Vector3(2.5f, 1, 0.5f)), 0, 1e-5);
    Step();
    EXPECT_NEAR(glm::length(cap->GetBoundsMax() - Vector3(7.5f, 1, 0.5f)), 0, 1e-5);
}

TEST_F(PhysicsTest, ScenesDeclareCollidersBodiesAndJoints) {
    const char* scene = R"({"objects":[
      {"id":"ground","name":"Ground","position":[0,-0.5,0],
       "components":[{"type":"BoxCollider","fields":{"_size":[30,1,30]}}]},
      {"id":"gate","name":"Gate","position":[0,0,3],
       "components":[{"type":"Rigidbody","fields":{"_isKinematic":true}},{"type":"Listener"}],
       "children":[{"name":"Panel","position":[0,1,0],
         "components":[{"type":"BoxCollider","fields":{"_isTrigger":true,"_size":[4,2,0.2],"_center":[0,0,0]}}]}]},
      {"id":"unit","name":"Unit","position":[0,0,0],
       "components":[{"type":"CapsuleCollider","fields":{"_radius":0.3,"_height":1.2,"_center":[0,0.6,0],"_direction":1}},
                     {"type":"Rigidbody","fields":{"_mass":2,"_constraints":"FreezeAll","_useGravity":false}}]},
      {"id":"bone","name":"Bone","position":[0,5,0],
       "components":[{"type":"SphereCollider","fields":{"_radius":0.2}},{"type":"Rigidbody","fields":{"_mass":0.5}},
                     {"type":"CharacterJoint","fields":{"_connectedBody":{"ref":"unit"},"_autoConfigureConnectedAnchor":false,
                        "_connectedAnchor":[0,1,0],"_swing1Limit":30}}]}
    ]})";
    SceneLoader loader(world.GetAssets());
    ASSERT_TRUE(loader.LoadSceneText(scene, "test.json", world.GetScene()));
    auto* unit = world.Find("Unit");
    auto* cap = unit->GetComponent<CapsuleCollider>();
    EXPECT_FLOAT_EQ(cap->GetRadius(), 0.3f);
    EXPECT_FLOAT_EQ(cap->GetHeight(), 1.2f);
    auto* rb = unit->GetComponent<Rigidbody>();
    EXPECT_EQ(rb->GetConstraints(), RigidbodyConstraints::FreezeAll);
    EXPECT_FLOAT_EQ(rb->GetMass(), 2);
    auto* joint = world.Find("Bone")->GetComponent<CharacterJoint>();
    EXPECT_EQ(joint->GetConnectedBody(), rb);
    EXPECT_FLOAT_EQ(joint->GetSwing1Limit(), 30);
    EXPECT_EQ(physics.ColliderCount(), 4u);
    // The bone is pulled to the anchor given on the unit (one metre up) and hangs there.
    Step(25);
    Vector3 bone = world.Find("Bone")->GetTransform()->GetPosition();
    EXPECT_LT(glm::length(bone - Vector3(0, 1, 0)), 0.05f);
    // The unit walks through the gate.
    for (int i = 0; i < 30; ++i) {
        unit->GetTransform()->Translate(Vector3(0, 0, 0.2f));
        Step();
    }
    EXPECT_EQ(Count("Gate:TriggerEnter:Unit"), 1);
    EXPECT_EQ(Count("Gate:TriggerExit:Unit"), 1);
}

// The grid pass against an all-pairs check on random shapes that move about: once packed (the
// grid is an array over the area), once with two shapes far out (the grid is a hash table).
class ContactPassTest : public ::testing::TestWithParam<bool> {};

TEST_P(ContactPassTest, MatchesAllPairsOnRandomMovingShapes) {
    const bool spread = GetParam();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-6, 6), size(0.05f, 0.6f);
    const int n = 200;
    std::vector<geom::WorldShape> shapes(n);
    std::vector<ContactFilter> filters(n);
    std::vector<Vector3> vel(n);
    for (int i = 0; i < n; ++i) {
        geom::WorldShape& s = shapes[i];
        s.kind = i % 5 == 0 ? geom::ShapeKind::Box : geom::ShapeKind::Capsule;
        s.a = Vector3(u(rng), u(rng) * 0.1f, u(rng));
        s.radius = size(rng);
        s.b = s.a + Vector3(0, i % 3 == 0 ? 0 : size(rng), 0);
        s.half = Vector3(size(rng), size(rng), i % 25 == 0 ? 5.0f : size(rng));  // some wide ones
        Quaternion q = math::Euler(u(rng) * 10, u(rng) * 10, u(rng) * 10);
        for (int k = 0; k < 3; ++k) {
            Vector3 e(0);
            e[k] = 1;
            s.axis[k] = q * e;
        }
        filters[i].id = std::uint32_t(i + 1);
        filters[i].body = i % 4 == 0 ? 0 : std::uint32_t(1000 + i / 2);  // some compounds, some still
        filters[i].trigger = i % 7 == 0;
        vel[i] = Vector3(u(rng), 0, u(rng)) * 0.02f;
        if (spread && i < 2) {
            s.a += Vector3(i ? 4000.0f : -4000.0f, 0, 0);
            s.b += Vector3(i ? 4000.0f : -4000.0f, 0, 0);
        }
    }
    ContactPass pass;
    pass.SetCellSize(1.0f);
    std::map<std::uint64_t, bool> live;
    for (int step = 0; step < 25; ++step) {
        for (int i = 0; i < n; ++i) {
            shapes[i].a += vel[i];
            shapes[i].b += vel[i];
            shapes[i].ComputeBounds();
        }
        std::vector<ContactPair> in, out;
        pass.Run(shapes, filters, in, out);
        for (auto& p : out)
            ASSERT_EQ(live.erase(p.Key()), 1u);
        for (auto& p : in)
            ASSERT_TRUE(live.emplace(p.Key(), true).second);
        std::map<std::uint64_t, bool> truth;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                if (filters[i].body == filters[j].body)
                    continue;
                bool trig = filters[i].trigger || filters[j].trigger;
                if (geom::Touch(shapes[i], shapes[j], trig ? 0.0f : pass.ContactOffset()))
                    truth[(std::uint64_t(i + 1) << 32) | std::uint64_t(j + 1)] = true;
            }
        ASSERT_EQ(live, truth) << "step " << step;
        ASSERT_EQ(pass.PairCount(), truth.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ContactPassTest, ::testing::Bool());

}  // namespace

TEST(ShapePlacement, ACapsulePlacedWithKeptAxesIsTheFreshPlacementInEveryBit) {
    // A run of matrices as a crowd's unit meets them: moving without turning, turning, scaled,
    // mirrored, with zeros of either sign, and back to an earlier turn; for capsules along each
    // axis, a ball-like one (radius past its half length) and a box between them.
    std::vector<Matrix4> ms;
    for (const Vector3 p : {Vector3(0), Vector3(1, 0, 2), Vector3(1, 0, 2.5f), Vector3(-3, 1, 9)})
        ms.push_back(math::TRS(p, math::Identity(), Vector3(1)));
    ms.push_back(math::TRS(Vector3(-3, 1, 9), math::Euler(0, 30, 0), Vector3(1)));
    ms.push_back(math::TRS(Vector3(-3, 1, 9.5f), math::Euler(0, 30, 0), Vector3(1)));
    ms.push_back(math::TRS(Vector3(2), math::Euler(0, 180, 0), Vector3(-1, 2, 0.5f)));
    ms.push_back(math::TRS(Vector3(2), math::Identity(), Vector3(0, 1, 1)));
    ms.push_back(math::TRS(Vector3(-0.0f), Quaternion(1, -0.0f, 0, 0), Vector3(1)));
    ms.push_back(math::TRS(Vector3(5, 0, 0), math::Identity(), Vector3(1)));
    std::vector<Collider::LocalShape> shapes;
    for (int direction = 0; direction < 3; ++direction) {
        Collider::LocalShape c;
        c.kind = Collider::LocalShape::Capsule;
        c.center = Vector3(0, 0.35f, 0.1f);
        c.radius = 0.13f;
        c.height = 0.7f;
        c.direction = direction;
        shapes.push_back(c);
    }
    shapes.push_back(shapes[1]);
    shapes.back().radius = 0.5f;
    Collider::LocalShape box;
    box.kind = Collider::LocalShape::Box;
    box.size = Vector3(1, 2, 3);
    shapes.insert(shapes.begin() + 2, box);
    const auto sameBits = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
    for (std::size_t s = 0; s < shapes.size(); ++s) {
        Collider::CapsuleAxes kept;
        for (std::size_t m = 0; m < ms.size(); ++m) {
            geom::WorldShape fresh = Collider::PlaceShape(shapes[s], ms[m]);
            geom::WorldShape again = Collider::PlaceShape(shapes[s], ms[m], kept);
            fresh.ComputeBounds();
            again.ComputeBounds();
            EXPECT_EQ(fresh.kind, again.kind) << s << ", " << m;
            EXPECT_TRUE(sameBits(fresh.a, again.a) && sameBits(fresh.b, again.b) &&
                        sameBits(fresh.radius, again.radius) && sameBits(fresh.lo, again.lo) &&
                        sameBits(fresh.hi, again.hi))
                << s << ", " << m;
        }
    }
}
