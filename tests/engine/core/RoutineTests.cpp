/*
 * Checks when coroutine routines started on a behaviour resume and what ends them. Runner's
 * coroutines append a word to its log between waits, and the tests step the world by hand, then
 * compare the log with the words due by that frame. StartRoutine already runs the body up to its
 * first wait, so the first word is there before any tick. RoutineCount shows whether finished or
 * ended routines have left the world.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "CoreFixtures.h"

using namespace engine;
using namespace coretest;

namespace {

struct Runner : Behaviour {
    std::vector<std::string> log;
    // With a wait of 0 the log gains one entry at a time: "first" on starting, "after wait" in the
    // first tick and "after frame" in the second.
    Routine Steps(double wait) {
        log.push_back("first");
        co_await WaitSeconds(wait);
        log.push_back("after wait");
        co_await NextFrame();
        log.push_back("after frame");
    }
    Routine Child() {
        log.push_back("child");
        co_await NextFrame();
        log.push_back("child done");
    }
    Routine Parent() {
        log.push_back("parent");
        co_await Child();
        log.push_back("parent done");
    }
    Routine Failing() {
        co_await NextFrame();
        throw std::runtime_error("routine failed");
    }
    Routine Fixed() {
        co_await NextFixedStep();
        log.push_back("fixed");
    }
};

// Members are built in the order they are declared, so world exists before r's object is created
// and has to stay above it. The echo of the log is off only while a test runs.
struct RoutineTest : ::testing::Test {
    RoutineTest() { Log::SetEcho(false); }
    ~RoutineTest() override { Log::SetEcho(true); }
    World world;
    Runner* r = GameObject::Create("R")->AddComponent<Runner>();
};

}  // namespace

TEST_F(RoutineTest, RunsToFirstWaitAtOnceAndZeroSecondsResumesNextFrame) {
    r->StartRoutine(r->Steps(0));
    EXPECT_EQ(r->log, (std::vector<std::string>{"first"}));
    world.Tick(1.0f / 60);
    EXPECT_EQ(r->log, (std::vector<std::string>{"first", "after wait"}));
    world.Tick(1.0f / 60);
    EXPECT_EQ(r->log.back(), "after frame");
    EXPECT_EQ(world.RoutineCount(), 0u);
}

// Ticks of 0.02 bring the clock to 0.02, 0.04 and 0.06. A wait of 0.05 is still open after the
// second and ends in the third, so it is never cut short, only rounded up to a whole frame.
TEST_F(RoutineTest, SecondsResumeAtTheFirstFrameWhoseTimeHasElapsed) {
    r->StartRoutine(r->Steps(0.05));
    world.Tick(0.02f);
    world.Tick(0.02f);
    EXPECT_EQ(r->log.size(), 1u);
    world.Tick(0.02f);  // t = 0.06
    EXPECT_EQ(r->log.size(), 2u);
}

TEST_F(RoutineTest, DeactivatingTheObjectEndsRoutinesDisablingDoesNot) {
    r->StartRoutine(r->Steps(0));
    r->SetEnabled(false);
    world.Tick(1.0f / 60);
    EXPECT_EQ(r->log.size(), 2u);  // still running while disabled

    r->log.clear();
    r->SetEnabled(true);
    r->StartRoutine(r->Steps(0));
    // Switching the object off and on again leaves the log at "first" even after three frames: the
    // routine was ended, not paused, and reactivating does not bring it back.
    r->GetGameObject()->SetActive(false);
    r->GetGameObject()->SetActive(true);
    world.Run(3);
    EXPECT_EQ(r->log, (std::vector<std::string>{"first"}));
}

TEST_F(RoutineTest, StopByHandleAndStopAll) {
    auto h = r->StartRoutine(r->Steps(0));
    r->StartRoutine(r->Steps(0));
    // Both routines have logged "first" by now. Only the one without the stopped handle goes on,
    // so the tick adds a single "after wait".
    r->StopRoutine(h);
    world.Tick(1.0f / 60);
    EXPECT_EQ(r->log, (std::vector<std::string>{"first", "first", "after wait"}));
    r->StopAllRoutines();
    world.Run(2);
    EXPECT_EQ(r->log.size(), 3u);
}

// The child runs up to its own wait inside the parent's start. When it finishes in the next tick
// the parent goes on within that same tick, with no extra frame between "child done" and "parent
// done".
TEST_F(RoutineTest, NestedRoutineRunsInlineAndParentResumesAfterIt) {
    r->StartRoutine(r->Parent());
    EXPECT_EQ(r->log, (std::vector<std::string>{"parent", "child"}));
    world.Tick(1.0f / 60);
    EXPECT_EQ(r->log, (std::vector<std::string>{"parent", "child", "child done", "parent done"}));
}

TEST_F(RoutineTest, EscapingExceptionIsLoggedAndEndsOnlyThatRoutine) {
    LogCapture log;
    // The failing routine is started first and throws in the first tick. The other one needs both
    // ticks to reach "after frame", so it must survive the exception.
    r->StartRoutine(r->Failing());
    r->StartRoutine(r->Steps(0));
    world.Run(2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "routine failed"));
    EXPECT_EQ(r->log.back(), "after frame");
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectFails) {
    LogCapture log;
    r->GetGameObject()->SetActive(false);
    // A refused start returns a handle that tests as false.
    EXPECT_FALSE(r->StartRoutine(r->Steps(0)));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "inactive"));
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsItsRoutines) {
    // The wait of one second is far longer than the single tick below, so the count can only fall
    // to zero because the owner was destroyed.
    r->StartRoutine(r->Steps(1));
    Destroy(r->GetGameObject());
    world.Tick(1.0f / 60);
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST_F(RoutineTest, FixedStepWaitResumesInTheNextPhysicsStep) {
    r->StartRoutine(r->Fixed());
    // The first 0.01 of time is too little for a physics step, so nothing resumes. The second tick
    // brings the total to 0.02 and the step runs.
    world.Tick(0.01f);
    EXPECT_TRUE(r->log.empty());
    world.Tick(0.01f);
    EXPECT_EQ(r->log, (std::vector<std::string>{"fixed"}));
}

TEST_F(RoutineTest, WaitUntilTestsOncePerFrame) {
    bool flag = false;
    // A coroutine lambda reaches its captures through the closure object, not through copies in
    // its own frame. The closure therefore has a name and lives as long as the routine may still
    // resume; calling a temporary lambda here would leave it dangling.
    auto routine = [&]() -> Routine {
        co_await WaitUntil([&] { return flag; });
        r->log.push_back("released");
    };
    r->StartRoutine(routine());
    world.Run(2);
    EXPECT_TRUE(r->log.empty());
    flag = true;
    world.Tick(1.0f / 60);
    EXPECT_EQ(r->log, (std::vector<std::string>{"released"}));
}

TEST_F(RoutineTest, AStoppedClockHoldsEveryKindOfWaitUntilItRunsAgain) {
    bool flag = false;
    const auto until = [&]() -> Routine {
        co_await WaitUntil([&] { return flag; });
        r->log.push_back("condition");
    };
    const auto frame = [&]() -> Routine {
        co_await NextFrame();
        r->log.push_back("frame");
    };
    const auto seconds = [&]() -> Routine {
        co_await WaitSeconds(0);
        r->log.push_back("seconds");
    };
    world.GetTime().timeScale = 0;
    r->StartRoutine(until());
    r->StartRoutine(frame());
    r->StartRoutine(seconds());
    r->StartRoutine(r->Fixed());
    // The condition already holds before the first frame, so only the stopped clock can be keeping
    // that routine back.
    flag = true;
    world.Run(30);
    // The message part is evaluated only when the expectation fails, so front is never called on
    // an empty log.
    EXPECT_TRUE(r->log.empty()) << r->log.front();
    EXPECT_EQ(world.RoutineCount(), 4u);
    world.GetTime().timeScale = 1;
    world.Run(2, 0.02f);
    // The order in which the different waits resume is not part of this test, so the words are
    // sorted before comparing.
    std::sort(r->log.begin(), r->log.end());
    EXPECT_EQ(r->log, (std::vector<std::string>{"condition", "fixed", "frame", "seconds"}));
}
