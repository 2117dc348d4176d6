// The order of scenes, the player's progress in the preference store, and the first scene's
// start-up of the outside services.
#include <optional>
#include <set>

#include "FlowFixtures.h"
#include "engine/core/Prefs.h"
#include "engine/platform/Application.h"
#include "engine/platform/Attribution.h"
#include "engine/platform/FacebookSdk.h"
#include "engine/platform/ServiceSettings.h"
#include "game/flow/FirstScene.h"
#include "game/flow/SceneProgression.h"
#include "game/services/AnalyticsHandler.h"

namespace flowtest {
namespace {

using engine::Prefs;

// Unlike the level scenes, this one also holds the FirstScene component, which hands over to the
// stored level.
constexpr const char* kFirst = R"({"objects": [
    {"id": "system", "prefab": "prefabs/System.json", "name": "System"},
    {"name": "FirstScene", "components": [{"type": "FirstScene"}]}]})";

// Level scenes take the indices from 1 up, so a game of 3 levels has N = 4 scenes and 3 as its
// last index. Tests set the stored counters before entering a scene and read them back through
// Current and Total.
class ProgressionTest : public FlowTest {
  protected:
    /// A first scene and `levels` level scenes.
    void MakeGame(int levels, std::uint64_t seed = 1) {
        std::vector<std::string> scenes{kFirst};
        for (int i = 0; i < levels; ++i)
            scenes.push_back(ServicesScene());
        MakeWorld(scenes, seed);
    }
    // Looked up on each call rather than kept, since a pointer into an earlier world would dangle
    // once MakeGame has built the next.
    SceneProgression& Progression() {
        auto* p = Find<SceneProgression>();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    /// Runs the frame in which a load was asked for; the new scene is then in place and has run
    /// its first frame.
    void Settle() { Frame(2); }
    // A missing key reads as 1, the same as a stored 1, so this cannot tell a fresh store from one
    // at level 1.
    static int Current() { return Prefs::GetInt("CurrentScene", 1); }
    static int Total() { return Prefs::GetInt("TotalFinishedScenes", 1); }
};

TEST_F(ProgressionTest, AFreshInstallGoesFromTheFirstSceneToLevelOneInTheStatedOrder) {
    MakeGame(3);
    Enter(0);
    EXPECT_EQ(ActiveIndex(), 0);
    // Entering ran only the first frame; the hand-over to level 1 happens within these further
    // ones.
    Frame(4);
    EXPECT_EQ(ActiveIndex(), 1);
    EXPECT_EQ(Progression().TotalFinishedScenes(), 1);
    EXPECT_EQ(engine::Application::GetTargetFrameRate(), 60);
    EXPECT_EQ(engine::QualitySettings::GetShadows(), engine::ShadowQuality::All);

    std::vector<std::string> calls;
    for (const auto& e : engine::ServiceEventLog::Events())
        calls.push_back(e.service + "." + e.event);
    // The handler's provider initialises GameAnalytics at creation; the services' start-up then
    // runs in its own order, and level 1 reports its start.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"GameAnalytics.initialize", "Facebook.init",
                                        "GameAnalytics.initialize", "PublisherAnalytics.gameStarted",
                                        "PublisherAnalytics.hideDebugger", "GameAnalytics.progression"}));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Start:0001"}));
    // No token has been set here; the next test sets one and finds attribution started.
    EXPECT_FALSE(engine::AttributionAgent::IsStarted());
}

TEST_F(ProgressionTest, AnInitialisedFacebookSdkIsOnlyActivatedAndATokenStartsAttribution) {
    MakeGame(1);
    engine::FacebookSdk::Init();
    engine::ServiceSettings::SetOverride("attribution.appToken", "tok3n-for-tests");
    // Drops the event of the Init call above, so the log holds only what the first scene's
    // start-up does.
    engine::ServiceEventLog::Clear();
    Enter(0);
    Frame(1);
    std::vector<std::string> facebook;
    for (const auto& e : engine::ServiceEventLog::EventsOf("Facebook"))
        facebook.push_back(e.event);
    EXPECT_EQ(facebook, (std::vector<std::string>{"activateApp"}));
    EXPECT_TRUE(engine::AttributionAgent::IsStarted());
    ASSERT_NE(world->Find("Adjust"), nullptr);
}

TEST_F(ProgressionTest, TheFirstSceneClampsAStoredSceneOutOfRange) {
    struct Case {
        std::optional<int> stored;
        int loaded;
    };
    // With three levels the valid range is 1 to 3: a missing value, 0 and -3 load level 1, while 4
    // and 99 load level 3.
    for (const Case& c :
         std::vector<Case>{{std::nullopt, 1}, {0, 1}, {-3, 1}, {2, 2}, {3, 3}, {4, 3}, {99, 3}}) {
        MakeGame(3);
        // The store outlives the world, so without this the value written by the previous case
        // would remain. The case without a stored value needs the key to be absent.
        Prefs::DeleteAll();
        if (c.stored)
            Prefs::SetInt("CurrentScene", *c.stored);
        Enter(0);
        Frame(4);
        // The -100 only labels the case without a stored value in a failure message.
        EXPECT_EQ(ActiveIndex(), c.loaded) << c.stored.value_or(-100);
        // The clamped index is also written back: after a stored 99 the preference reads 3.
        EXPECT_EQ(Current(), c.loaded) << c.stored.value_or(-100);
    }
}

// LoadNextScene from the active scene, with c = CurrentScene before and N scenes in the list.
TEST_F(ProgressionTest, CompletingALevelAdvancesTheCountersAndLoadsTheNextScene) {
    // A loaded value of -1 accepts any index from 2 to N - 1, for the rows where the pick is
    // random.
    struct Case {
        const char* name;
        int scenes;  // N, the first scene included
        int active;
        int current;
        bool random;
        int loaded;
        int currentAfter;
    };
    // In every row the counter ends at the larger of c and active + 1. If that is below N, it is
    // the scene loaded: N = 5, active 1, c = 3 gives max(3, 2) = 3. Once it reaches N there is no
    // such scene, and a level is replayed: N = 4, active 3, c = 3 gives 4, so index 2 or 3 at
    // random, or 3 without random replays. With N = 2 the range from 2 to N - 1 is empty, and
    // level 1 is loaded again.
    const std::vector<Case> cases{
        {"regular progress", 4, 1, 1, true, 2, 2},
        {"the last level starts the random replays", 4, 3, 3, true, -1, 4},
        {"without random replays the last level again", 4, 3, 3, false, 3, 4},
        {"a random level below the reached one leaves it", 4, 2, 4, true, -1, 4},
        {"c above the active scene is kept", 5, 1, 3, false, 3, 3},
        {"N = 3: every replay is index 2", 3, 2, 3, true, 2, 3},
        {"a list of two scenes replays the last level", 2, 1, 1, true, 1, 2},
    };
    for (const Case& c : cases) {
        MakeGame(c.scenes - 1, 7);
        Prefs::DeleteAll();
        Prefs::SetInt("CurrentScene", c.current);
        // A number unlike any scene index in the table, so a report built from the index instead
        // of this counter would show.
        Prefs::SetInt("TotalFinishedScenes", 6);
        Enter(c.active);
        // Entering the active scene has already reported its own start, which must not count among
        // the events of the completion.
        engine::ServiceEventLog::Clear();
        Progression().LoadNextScene(c.random);
        Settle();
        if (c.loaded >= 0)
            EXPECT_EQ(ActiveIndex(), c.loaded) << c.name;
        else
            EXPECT_TRUE(ActiveIndex() >= 2 && ActiveIndex() <= c.scenes - 1)
                << c.name << ": " << ActiveIndex();
        EXPECT_EQ(Current(), c.currentAfter) << c.name;
        EXPECT_EQ(Total(), 7) << c.name;
        // The completion carries the number before the increment; the new scene starts with the new one.
        EXPECT_EQ(Sent(), (std::vector<std::string>{"Complete:0006", "Start:0007"})) << c.name;
    }
}

TEST_F(ProgressionTest, RandomReplaysPickEveryLevelFromIndexTwoUpAndNeverTheFirstTwo) {
    // The stored scene equals N, so the reached level is past the end of the list and each
    // completion becomes a replay.
    MakeGame(4, 11);  // N = 5
    Prefs::SetInt("CurrentScene", 5);
    Enter(4);
    std::set<int> seen;
    for (int i = 0; i < 60; ++i) {
        Progression().LoadNextScene(true);
        Settle();
        seen.insert(ActiveIndex());
        // A replay of a lower level must not pull the stored scene back, or the replays would end.
        EXPECT_GE(Current(), 5);
    }
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
    // The count starts at 1 when nothing is stored, and each of the 60 completions adds one.
    EXPECT_EQ(Total(), 61);
}

TEST_F(ProgressionTest, AReloadKeepsTheLevelNumberAndReportsARestart) {
    struct Case {
        int current;
        int loaded;
        int currentAfter;
    };
    // The scene to reload comes from the store, not from the active index 2. A stored 2 loads 2,
    // while 4 and 9 are cut to the last index, 3, and stored as such.
    for (const Case& c : std::vector<Case>{{2, 2, 2}, {4, 3, 3}, {9, 3, 3}}) {
        MakeGame(3);  // N = 4
        Prefs::DeleteAll();
        Prefs::SetInt("CurrentScene", c.current);
        Prefs::SetInt("TotalFinishedScenes", 4);
        Enter(2);
        engine::ServiceEventLog::Clear();
        Progression().ReloadScene();
        Settle();
        EXPECT_EQ(ActiveIndex(), c.loaded) << c.current;
        EXPECT_EQ(Current(), c.currentAfter) << c.current;
        EXPECT_EQ(Total(), 4);
        // The restart and the failure come from the reload and the start from the new scene, all
        // with the unchanged number 4.
        EXPECT_EQ(Sent(), (std::vector<std::string>{"design:Restart_0004", "Fail:0004", "Start:0004"}));
    }
}

// Both calls come before a frame has run, so level 1 is still active for the second. The stored
// scene is raised to 2 once and stays there, which is why level 2 is loaded and not level 3.
TEST_F(ProgressionTest, CompletingTwiceInOneSceneRaisesTheNumberTwiceButReportsOnce) {
    MakeGame(3);
    Enter(1);
    engine::ServiceEventLog::Clear();
    Progression().LoadNextScene(true);
    Progression().LoadNextScene(true);
    Settle();
    EXPECT_EQ(Total(), 3);
    EXPECT_EQ(ActiveIndex(), 2);
    // The completion carries the number before either call and the new scene starts with 1 + 2 =
    // 3, so number 2 is never reported.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Complete:0001", "Start:0003"}));
}

TEST_F(ProgressionTest, TheFirstSceneReportsNoLevelStartAndEveryLevelSceneDoes) {
    MakeGame(2);
    // The first frame of the first scene: its services have started, the hand-over is still ahead.
    Enter(0);
    EXPECT_EQ(ActiveIndex(), 0);
    EXPECT_TRUE(Sent().empty());
    Enter(2);
    // The log was not cleared in between, so a late report from the first scene would show here.
    // The number is the count of finished scenes, still 1, and not the scene's index 2.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Start:0001"}));
}

}  // namespace
}  // namespace flowtest
