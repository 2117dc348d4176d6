/*
 * Drives the delayed-call service and the state machine frame by frame and checks on which frame
 * each callback or state hook runs. Both fixtures build their objects in a fresh world, and time
 * moves only when a test calls Tick or Run. The state machine tests read the journal written by
 * TestState, so the order of exit, update and enter can be compared exactly.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "FrameworkFixtures.h"
#include "game/framework/StateMachine.h"
#include "game/framework/WaitSystem.h"

using namespace engine;
using namespace fwtest;
using Strings = std::vector<std::string>;

namespace {

constexpr float kStep = 0.25f;  // exact in binary, so elapsed times compare exactly

struct WaitSystemTest : WorldTest, ::testing::Test {
    // The world lives in the base WorldTest, which is constructed before this member, so it exists
    // when the object is created.
    WaitSystem* wait = GameObject::Create("System")->AddComponent<WaitSystem>();
};

TEST_F(WaitSystemTest, ZeroDelayAndOneFrameRunOnTheNextFrameNeverInsideTheCall) {
    int timed = 0, framed = 0, negative = 0;
    wait->WaitRoutine(0, [&] { ++timed; });
    wait->WaitRoutine(-1, [&] { ++negative; });
    wait->WaitFrameRoutine([&] { ++framed; });
    EXPECT_EQ(timed + framed + negative, 0);
    world.Tick(kStep);
    EXPECT_EQ(timed, 1);
    EXPECT_EQ(negative, 1);
    EXPECT_EQ(framed, 1);
    world.Run(3, kStep);
    // The sum is still 3 after three more frames, so no callback repeats.
    EXPECT_EQ(timed + framed + negative, 3);
}

TEST_F(WaitSystemTest, TimedCallRunsOnTheFirstFrameAtWhichTheTimeHasPassed) {
    std::vector<double> at;
    // With steps of 0.25 the game time is 0.25 after the first frame, too early, and 0.5 after the
    // second, when the call is due. The later frames add no second entry.
    wait->WaitRoutine(0.5f, [&] { at.push_back(Time::GameTime()); });
    world.Tick(kStep);
    EXPECT_TRUE(at.empty());
    world.Run(3, kStep);
    EXPECT_EQ(at, (std::vector<double>{0.5}));
}

TEST_F(WaitSystemTest, FailingCallbacksAreLoggedAndTheServiceStaysUsable) {
    LogCapture log;
    int later = 0;
    wait->WaitFrameRoutine([] { throw std::runtime_error("callback broke"); });
    wait->WaitFrameRoutine(nullptr);  // no callback: calls nothing
    wait->WaitFrameRoutine([&] { ++later; });
    world.Tick(kStep);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "callback broke"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(later, 1);
    wait->WaitRoutine(0, [&] { ++later; });
    world.Tick(kStep);
    EXPECT_EQ(later, 2);
}

TEST_F(WaitSystemTest, OnlyStoppingTheHandleOnTheServiceCancels) {
    auto* caller = GameObject::Create("Caller")->AddComponent<Marker>();
    int calls = 0;
    auto kept = wait->WaitRoutine(kStep, [&] { ++calls; });
    // Adding 100 makes a failed cancel visible: the final count would be 101 instead of 1. The two
    // stops on the other behaviour must leave the kept call running.
    auto cancelled = wait->WaitRoutine(kStep, [&] { calls += 100; });
    caller->StopAllRoutines();
    caller->StopRoutine(kept);
    wait->StopRoutine(cancelled);
    world.Run(2, kStep);
    EXPECT_EQ(calls, 1);
}

/// A state that journals its hooks; updates only when asked to.
class TestState : public State {
    SWL_REFLECT(TestState);

  public:
    std::string tag;
    void StateEnter() override { Note("enter:" + tag); }
    void StateUpdate() override { Note("update:" + tag); }
    // Counted rather than journalled, so the exact journal comparisons do not depend on how many
    // fixed steps fall into a frame.
    void StateFixedUpdate() override { ++fixedSteps; }
    void StateExit() override { Note("exit:" + tag); }
    int fixedSteps = 0;
};

struct StateMachineTest : WorldTest, ::testing::Test {
    StateMachineTest() {
        GameObject* go = GameObject::Create("Machine");
        // The object stays inactive while its components are added, so it becomes active only when
        // the machine's list of states is complete.
        go->SetActive(false);
        a = go->AddComponent<TestState>();
        b = go->AddComponent<TestState>();
        a->tag = "A";
        b->tag = "B";
        machine = go->AddComponent<StateMachine>();
        machine->states = {StateData{"A", Ref<State>(a)}, StateData{"B", Ref<State>(b)}};
        go->SetActive(true);
    }
    TestState* a;
    TestState* b;
    StateMachine* machine;
};

TEST_F(StateMachineTest, StatesKnowTheirMachineAndUnknownNamesAreRefused) {
    EXPECT_EQ(a->StateMachine.Get(), machine);
    EXPECT_EQ(b->StateMachine.Get(), machine);
    LogCapture log;
    machine->SetState("C");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "State does not exist"));
    EXPECT_EQ(machine->ActiveStateName(), "");
    world.Run(2, kStep);
    EXPECT_TRUE(Journal().empty());  // nothing is updated before a first switch completes
}

TEST_F(StateMachineTest, SwitchEntersAfterItsWaitWhileTheOldStateKeepsUpdating) {
    machine->SetState("A");
    EXPECT_EQ(machine->ActiveStateName(), "A");
    EXPECT_TRUE(Journal().empty());
    world.Tick(kStep);  // updates run before routines: A enters in this frame, updates from the next
    EXPECT_EQ(Journal(), (Strings{"enter:A"}));
    world.Tick(kStep);
    EXPECT_EQ(Journal(), (Strings{"enter:A", "update:A"}));
    EXPECT_GT(a->fixedSteps, 0);

    Journal().clear();
    // The wait lasts two frames. A exits at once but is updated until B enters. The second request
    // comes after one of those frames and starts the count anew, so B enters two frames after it,
    // not one.
    machine->SetState("B", 2 * kStep);
    EXPECT_EQ(machine->ActiveStateName(), "B");
    EXPECT_EQ(Journal(), (Strings{"exit:A"}));
    world.Tick(kStep);
    // Asking again during the wait exits A a second time and restarts the wait.
    machine->SetState("B", 2 * kStep);
    world.Run(2, kStep);
    EXPECT_EQ(Journal(), (Strings{"exit:A", "update:A", "exit:A", "update:A", "update:A", "enter:B"}));

    // The active state's own name does nothing, whatever the delay.
    Journal().clear();
    // A switch would have journalled "exit:B" at the call; the lone update shows that none began.
    machine->SetState("B", 5);
    world.Tick(kStep);
    EXPECT_EQ(Journal(), (Strings{"update:B"}));
}

}  // namespace

SWL_TYPE(TestState, State) {
    t.Field("tag", &TestState::tag);
}
