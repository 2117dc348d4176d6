/*
 * Drives navigation agents through a real world at a fixed frame length and checks where their
 * transforms end up. Each test sets speed, acceleration and a destination, runs frames, then
 * compares position and velocity with values worked out from simple motion. The destination must
 * be set while the agent is enabled, and nothing moves until the world runs.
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
    // Unlimited acceleration gives full speed from the first frame, so distance is simply speed
    // times time: 30 frames at 2 m/s is 1 m.
    agent->SetAcceleration(std::numeric_limits<float>::max());
    agent->SetStoppingDistance(0.5f);
    ASSERT_TRUE(agent->SetDestination(Vector3(10, 3, 0)));
    Transform* t = agent->GetTransform();
    // (10 - 0.5) m at 2 m/s: 4.75 s.
    int frames = 0;
    // The small margin absorbs rounding at the stopping distance, and the frame cap makes a stuck
    // agent fail the checks below instead of looping forever.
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
    // Six frames are 0.1 s, so 8 m/s² gives about 0.8 m/s, under the 1.5 m/s limit.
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
    // Rising z shows that the destination at z = 20 outlived the disabling and the stop; heading
    // for the refused (1, 0, 1) would lower z.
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
    // Straight paths alone would leave them only about 0.53 m apart after this second, so passing
    // needs the agents to push each other aside.
    EXPECT_GT(apart, 0.9f);
    world.Run(240, kFrame);
    EXPECT_LT(glm::length(a->GetTransform()->GetPosition() - Vector3(-0.75f, 0, 8)), 0.05f);
    EXPECT_LT(glm::length(b->GetTransform()->GetPosition() - Vector3(0.75f, 0, 8)), 0.05f);
}

}  // namespace
