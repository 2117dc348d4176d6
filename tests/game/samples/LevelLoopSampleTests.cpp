// The level-loop sample: its texts through start, win and lose, its canvas, and the two log lines
// of its last-call routine.
#include <gtest/gtest.h>

#include <vector>

#include "SamplesFixture.h"
#include "engine/ui/Graphic.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/framework/MonoDI.h"

namespace {

// Keeps the finish signals in the order they arrive, so a test can check both their number and
// their contents after each click.
struct Finishes {
    std::vector<FinishLevelHandler::FinishSignal> got;
    void On(FinishLevelHandler::FinishSignal s) { got.push_back(s); }
};

class LevelLoopSample : public samplestest::SampleSceneTest {
  protected:
    std::string Status() { return Find<engine::Text>("Status")->GetText(); }
    bool CanvasShown() { return world->Find("LevelCanvas") != nullptr; }
    std::vector<std::string> RoutineLines() {
        std::vector<std::string> out;
        // rfind with position 0 is a starts-with test, so other Info lines of the scene don't
        // disturb the counts.
        for (const std::string& m : log.Messages(engine::LogLevel::Info))
            if (m.rfind("CallFromWaitRoutine", 0) == 0)
                out.push_back(m);
        return out;
    }
};

TEST_F(LevelLoopSample, StartShowsTheLoopAndWinOrLoseEndsItWithTheirText) {
    Open("LevelLoop");
    Finishes finishes;
    // Subscribed before the first click, so that both finishes of the test are recorded.
    MonoDI::Instance()->GetSignalBus().Sub(&finishes, &Finishes::On);
    Tick();
    EXPECT_FALSE(CanvasShown());
    EXPECT_EQ(Status(), "Ready");

    Click("Start");
    EXPECT_TRUE(CanvasShown());
    EXPECT_EQ(Status(), "Game Loop");

    Click("Win");
    EXPECT_FALSE(CanvasShown());
    EXPECT_EQ(Status(), "Win");
    // Exactly one signal per finished round; a handler that fired twice would fail here before the
    // contents are read.
    ASSERT_EQ(finishes.got.size(), 1u);
    EXPECT_TRUE(finishes.got[0].IsWin);
    EXPECT_EQ(finishes.got[0].AmountOfPoints, 20);
    EXPECT_TRUE(finishes.got[0].ShowPoints);

    // The second round starts without reloading the scene, so the loop must be able to start again
    // after a win.
    Click("Start");
    EXPECT_EQ(Status(), "Game Loop");
    Click("Lose");
    EXPECT_FALSE(CanvasShown());
    EXPECT_EQ(Status(), "Lose");
    ASSERT_EQ(finishes.got.size(), 2u);
    EXPECT_FALSE(finishes.got[1].IsWin);
    // A lost round carries the same 20 points as a won one; only IsWin and ShowPoints differ.
    EXPECT_EQ(finishes.got[1].AmountOfPoints, 20);
    EXPECT_FALSE(finishes.got[1].ShowPoints);
}

TEST_F(LevelLoopSample, TheLastCallRoutineLogsItsTwoLinesOneFrameApart) {
    Open("LevelLoop");
    std::vector<std::size_t> counts;
    // The routine logs nothing in frame 1, its first line in frame 2 and its second in frame 3.
    // Frames 4 and 5 are there to show that it has ended and doesn't repeat.
    for (int i = 0; i < 5; ++i) {
        Tick();
        counts.push_back(RoutineLines().size());
    }
    // Started in the first frame, each line waits one frame more.
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 1, 2, 2, 2}));
    EXPECT_EQ(RoutineLines(), (std::vector<std::string>{"CallFromWaitRoutine1", "CallFromWaitRoutine2"}));
}

}  // namespace
