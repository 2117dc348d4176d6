/*
 * Drives navigation agents through an otherwise empty world at 60 frames a second and checks where
 * they stand after a given number of frames. Each test places agents through the fixture, sets
 * speed, acceleration and destination, advances the world, then reads transforms and velocities
 * back. The early tests follow one agent through arriving, braking, disabling and stopping; the
 * later ones put agents on top of each other to see who gets pushed.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// gtest builds a new fixture for each test, so every test starts with its own world and no agents
// left over to push the ones it makes.
struct AgentTest : ::testing::Test {
    World world;
    NavMeshAgent* MakeAgent(const Vector3& at) {
        GameObject* go = GameObject::Create("Agent");
        go->GetTransform()->SetPosition(at);
        auto* agent = go->AddComponent<NavMeshAgent>();
        return agent;
    }
};

TEST_F(AgentTest, ReachesItsDestinationAtItsSpeedAndStops) {
    NavMeshAgent* agent = MakeAgent(Vector3(0, 0.25f, 0));
    agent->SetSpeed(2);
    agent->SetAcceleration(std::numeric_limits<float>::max());
    agent->SetStoppingDistance(0.5f);
    // The target is 2.75 m above the agent. The loop below can only end near x = 9.5 if the
    // remaining distance leaves height out.
    ASSERT_TRUE(agent->SetDestination(Vector3(10, 3, 0)));
    Transform* t = agent->GetTransform();
    // (10 - 0.5) m at 2 m/s: 4.75 s.
    int frames = 0;
    // The small slack absorbs rounding at the stopping distance; the frame cap ends the loop if
    // the agent never arrives.
    while (agent->GetRemainingDistance() > 0.5f + 1e-4f && frames < 1000) {
        world.Tick(kFrame);
        ++frames;
        if (frames == 30) {
            EXPECT_NEAR(glm::length(agent->GetVelocity()), 2, 1e-4);
            EXPECT_NEAR(t->GetPosition().x, 2 * 30 * kFrame, 1e-3);
        }
    }
    EXPECT_NEAR(frames * kFrame, 4.75f, 2 * kFrame);
    EXPECT_NEAR(t->GetPosition().x, 9.5f, 1e-3);
    EXPECT_FLOAT_EQ(t->GetPosition().y, 0.25f);  // height kept
    EXPECT_NEAR(t->Forward().x, 1, 1e-3);        // faces where it went
    world.Run(30, kFrame);
    EXPECT_NEAR(t->GetPosition().x, 9.5f, 1e-3);
    EXPECT_EQ(agent->GetVelocity(), Vector3(0));
}

TEST_F(AgentTest, FiniteAccelerationBrakesIntoTheStopAndDisabledAgentsLeaveTheTransform) {
    NavMeshAgent* agent = MakeAgent(Vector3(0));
    agent->SetSpeed(3);
    agent->SetAcceleration(8);
    agent->SetDestination(Vector3(0, 0, 6));
    world.Run(6, kFrame);
    // Six frames are 0.1 s, so 8 m/s² gives about 0.8 m/s, under the 1.5 limit.
    EXPECT_LT(glm::length(agent->GetVelocity()), 3 * 0.5f);  // still speeding up
    world.Run(300, kFrame);
    Transform* t = agent->GetTransform();
    EXPECT_NEAR(t->GetPosition().z, 6, 1e-3);
    EXPECT_LT(glm::length(agent->GetVelocity()), 1e-4);

    agent->SetDestination(Vector3(0, 0, 20));
    agent->SetEnabled(false);
    t->SetPosition(Vector3(5, 0, 5));
    world.Run(20, kFrame);
    EXPECT_EQ(t->GetPosition(), Vector3(5, 0, 5));
    EXPECT_FALSE(agent->SetDestination(Vector3(1, 0, 1)));
    agent->SetEnabled(true);
    agent->SetIsStopped(true);
    world.Run(20, kFrame);
    EXPECT_EQ(t->GetPosition(), Vector3(5, 0, 5));
    agent->SetIsStopped(false);
    world.Run(20, kFrame);
    // The agent heads for z = 20 again without a new call: disabling kept that destination, and
    // the refused one at z = 1 did not replace it.
    EXPECT_GT(t->GetPosition().z, 5.1f);
}

TEST_F(AgentTest, WalkingAgentsKeepApart) {
    // Two agents that start on top of each other spread while they walk, then reach their places.
    NavMeshAgent* a = MakeAgent(Vector3(0, 0, 0));
    NavMeshAgent* b = MakeAgent(Vector3(0.2f, 0, 0));
    for (NavMeshAgent* x : {a, b}) {
        x->SetSpeed(2);
        x->SetAcceleration(std::numeric_limits<float>::max());
    }
    a->SetDestination(Vector3(-0.75f, 0, 8));
    b->SetDestination(Vector3(0.75f, 0, 8));
    world.Run(60, kFrame);
    float apart = glm::length(a->GetTransform()->GetPosition() - b->GetTransform()->GetPosition());
    // Walking straight to their targets for 2 m would leave them only about 0.52 m apart, so
    // passing 0.9 takes a sideways push.
    EXPECT_GT(apart, 0.9f);
    world.Run(240, kFrame);
    EXPECT_LT(glm::length(a->GetTransform()->GetPosition() - Vector3(-0.75f, 0, 8)), 0.05f);
    EXPECT_LT(glm::length(b->GetTransform()->GetPosition() - Vector3(0.75f, 0, 8)), 0.05f);
}

TEST_F(AgentTest, AWalkerIsPushedAwayFromAnOverlapInAnyNeighbouringCellAndStandersStay) {
    // A walker heading along +z beside a standing agent it overlaps, the stander in each of the
    // cells around the walker's: the walker is pushed across, away from it; the stander is not.
    struct Case {
        float dx, dz;
    };
    // Offsets are in cells, here one agent diameter, so lengths of 0.3 and 0.28 overlap. No dx is
    // zero, because the check below needs a side to be pushed from.
    const Case cases[] = {{0.3f, 0}, {-0.3f, 0}, {0.2f, 0.2f}, {0.2f, -0.2f}, {-0.2f, 0.2f}, {-0.2f, -0.2f}};
    const float cell = 2 * MakeAgent(Vector3(-100, 0, 0))->GetRadius();
    std::vector<std::pair<NavMeshAgent*, NavMeshAgent*>> pairs;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        // Near the corner of a cell toward the stander, so that the stander is in the next cells.
        const Vector3 at(20.0f * float(k) + (c.dx > 0 ? 0.95f : 0.05f) * cell, 0,
                         (c.dz > 0   ? 0.95f
                          : c.dz < 0 ? 0.05f
                                     : 0.5f) *
                             cell);
        NavMeshAgent* walker = MakeAgent(at);
        NavMeshAgent* stander = MakeAgent(at + Vector3(c.dx, 0, c.dz) * cell);
        walker->SetSpeed(0.5f);
        walker->SetAcceleration(std::numeric_limits<float>::max());
        walker->SetDestination(at + Vector3(0, 0, 10));
        pairs.emplace_back(walker, stander);
    }
    // Walker k is stored at 2k and its stander at 2k + 1.
    std::vector<Vector3> before;
    for (const auto& [walker, stander] : pairs) {
        before.push_back(walker->GetTransform()->GetPosition());
        before.push_back(stander->GetTransform()->GetPosition());
    }
    world.Tick(kFrame);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        SCOPED_TRACE(k);
        const float across = pairs[k].first->GetTransform()->GetPosition().x - before[2 * k].x;
        // The walker's route has no x part, so a sideways move is the push. With dx = 0.3 it must
        // go toward -x, making the product negative.
        EXPECT_LT(across * cases[k].dx, 0.0f) << "pushed away from the stander";
        EXPECT_EQ(pairs[k].second->GetTransform()->GetPosition(), before[2 * k + 1]);
    }
    // Two that overlap with neither walking stay where they are.
    NavMeshAgent* a = MakeAgent(Vector3(-50, 0, 0));
    NavMeshAgent* b = MakeAgent(Vector3(-50.1f, 0, 0));
    world.Tick(kFrame);
    EXPECT_EQ(a->GetTransform()->GetPosition(), Vector3(-50, 0, 0));
    EXPECT_EQ(b->GetTransform()->GetPosition(), Vector3(-50.1f, 0, 0));
}

}  // namespace
