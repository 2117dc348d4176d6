// The analytics fan-out and its providers, checked through the service event log that the host's
// service layers write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/platform/FacebookSdk.h"
#include "engine/platform/GameAnalytics.h"
#include "engine/platform/PublisherAnalytics.h"
#include "engine/platform/ServiceEventLog.h"
#include "game/services/AnalyticsHandler.h"
#include "game/services/GameAnalyticsProvider.h"
#include "game/services/LoggerAnalytics.h"
#include "game/services/QuarnStudioProviderV2.h"
#include "game/services/QuarnStudioProviderV3.h"
#include "support/TestSupport.h"

namespace {

using engine::ServiceEventLog;

// Each test gets a fresh temporary folder, an empty event log, reset SDKs and its own world. A
// test calls a handler or a single provider, which logs through the service layers, and then reads
// the log back as short strings with Sent or KitEvents. The SDK, log and preference settings are
// static and outlive a test, so SetUp has to put them back each time or results would depend on
// test order.
class AnalyticsTest : public testing::Test {
  protected:
    void SetUp() override {
        const std::string dir = testsupport::TempDir("analytics");
        engine::Prefs::SetDirectory(dir);
        ServiceEventLog::SetFilePath(dir + "/service-events.jsonl");
        // Clearing comes after the path is set, so it acts on this test's log and not on the path
        // an earlier test left.
        ServiceEventLog::Clear();
        engine::GameAnalytics::Reset();
        engine::FacebookSdk::Reset();
        engine::PublisherAnalytics::Reset();
        // The provider has static state of its own beside the SDK's, so both are reset; otherwise
        // a test that counts initialisations would depend on what ran before it.
        GameAnalyticsProvider::ResetForTests();
        engine::Log::SetEcho(false);
    }
    void TearDown() override {
        // Echo is a setting for the whole process, so it is turned back on for the tests that
        // follow.
        engine::Log::SetEcho(true);
        ServiceEventLog::SetFilePath("");
    }
    /// A scene's handler, as its system object makes it.
    AnalyticsHandler* Handler() {
        // Every call makes a new object with a new handler in the same world, which is how the
        // tests stand in for moving to another scene.
        return engine::GameObject::Create("System")->AddComponent<AnalyticsHandler>();
    }
    /// GameAnalytics events after its initialisation, as "kind:detail".
    static std::vector<std::string> Sent() {
        // Log order is kept. An event that is neither progression nor design, such as
        // "initialize", matches no branch and drops out, so tests can compare the whole result
        // without clearing the log first. A failed level 3 reads "Fail:0003", a custom event
        // "design:shop".
        std::vector<std::string> out;
        for (const auto& e : ServiceEventLog::EventsOf("GameAnalytics")) {
            if (e.event == "progression")
                out.push_back(e.data["status"].get<std::string>() + ":" +
                              e.data["progression01"].get<std::string>());
            else if (e.event == "design")
                out.push_back("design:" + e.data["eventId"].get<std::string>());
        }
        return out;
    }
    /// The publisher kit's level events as "event level attempt".
    static std::vector<std::string> KitEvents() {
        // Only entries with an attempt are read, and the check comes before the level and attempt
        // fields are used. The "debug" entry of a custom event is therefore skipped. A second
        // failure of level 5 reads "levelFailed 5 2".
        std::vector<std::string> out;
        for (const auto& e : ServiceEventLog::EventsOf("PublisherAnalytics"))
            if (e.data.contains("attempt"))
                out.push_back(e.event + " " + std::to_string(e.data["level"].get<int>()) + " " +
                              std::to_string(e.data["attempt"].get<int>()));
        return out;
    }
    engine::World world;
};

TEST_F(AnalyticsTest, LevelStringsHaveAtLeastFourDigits) {
    // The padding counts digits and not the sign, so -5 becomes "-0005" with five characters. Four
    // is a minimum: 12345 keeps all its digits.
    const std::vector<std::pair<int, std::string>> cases{{1, "0001"},    {12, "0012"},     {999, "0999"},
                                                         {1000, "1000"}, {12345, "12345"}, {0, "0000"},
                                                         {-5, "-0005"}};
    for (const auto& [level, text] : cases)
        EXPECT_EQ(GameAnalyticsProvider::LevelString(level), text) << level;
}

// Two handlers are made, as two scenes would do, but the log may hold just one "initialize" entry.
TEST_F(AnalyticsTest, TheGameAnalyticsSdkIsInitialisedOncePerRun) {
    Handler();
    Handler();
    int inits = 0;
    for (const auto& e : ServiceEventLog::EventsOf("GameAnalytics"))
        inits += e.event == "initialize";
    EXPECT_EQ(inits, 1);
    EXPECT_TRUE(engine::GameAnalytics::IsInitialized());
}

// Each scene reports at most one of completion, failure and restart; starts always go out.
TEST_F(AnalyticsTest, OneWayOfLeavingIsReportedPerScene) {
    // The calls of a case run in order on one handler, and sent is the complete expected log, so
    // an extra event fails the case as surely as a missing one.
    struct Case {
        const char* name;
        std::vector<std::pair<char, int>> calls;  // S start, F finish, L fail, R restart
        std::vector<std::string> sent;
    };
    // After a fail, both a finish and a restart are dropped, and so is a second finish after a
    // finish. A restart does not hold back a later fail: R then L on level 4 logs
    // "design:Restart_0004" and "Fail:0004".
    const std::vector<Case> cases{
        {"loss then replay", {{'S', 3}, {'L', 3}, {'R', 3}}, {"Start:0003", "Fail:0003"}},
        {"win then move on", {{'S', 12}, {'F', 12}}, {"Start:0012", "Complete:0012"}},
        {"second finish", {{'F', 2}, {'F', 2}}, {"Complete:0002"}},
        {"finish after a fail", {{'L', 2}, {'F', 2}}, {"Fail:0002"}},
        {"restart first", {{'R', 4}, {'L', 4}}, {"design:Restart_0004", "Fail:0004"}},
        {"starts are not gated",
         {{'F', 6}, {'S', 7}, {'S', 7}},
         {"Complete:0006", "Start:0007", "Start:0007"}},
        {"big numbers", {{'S', 12345}}, {"Start:12345"}},
    };
    for (const Case& c : cases) {
        // The record of what was sent belongs to the handler, so each case needs a new one; a
        // reused handler would still be closed by the case before.
        AnalyticsHandler* handler = Handler();
        // Clearing after the handler is made removes both its start-up events and those of the
        // previous case.
        ServiceEventLog::Clear();
        for (auto [op, level] : c.calls) {
            switch (op) {
                case 'S':
                    handler->LevelStart(level);
                    break;
                case 'F':
                    handler->LevelFinish(level);
                    break;
                case 'L':
                    handler->LevelFail(level);
                    break;
                // R lands here, as would any other letter that is not S, F or L.
                default:
                    handler->Restart(level);
            }
        }
        EXPECT_EQ(Sent(), c.sent) << c.name;
    }
}

// The log is not cleared between the two handlers, so it shows both reports for the same level.
// With one shared handler the completion would have been dropped after the fail.
TEST_F(AnalyticsTest, ANewSceneHasANewHandlerThatReportsAgain) {
    Handler()->LevelFail(3);
    AnalyticsHandler* next = Handler();
    EXPECT_FALSE(next->WasSentTransition());
    next->LevelFinish(3);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Fail:0003", "Complete:0003"}));
}

TEST_F(AnalyticsTest, CustomEventsAreNotForwardedByTheHandler) {
    Handler()->CustomEvent("shop");
    EXPECT_TRUE(Sent().empty());
    // A provider called directly does send the event, which shows that the empty result above
    // comes from the handler and not from the provider.
    GameAnalyticsProvider direct;
    direct.CustomEvent("shop");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"design:shop"}));
}

// Two failed tries and a win of level 5 carry attempts 1, 2, 3; the completion resets the count.
TEST_F(AnalyticsTest, ThePublisherKitCountsAttemptsUntilACompletion) {
    {
        // This provider is destroyed at the end of the block, so the next one cannot take the
        // count from its memory.
        QuarnStudioProviderV3 kit;
        kit.LevelStart(5);
        kit.FailLevel(5);
        kit.Restart(5);
    }
    // A new run: the count lives in the preference store.
    engine::Prefs::Reload();
    QuarnStudioProviderV3 kit;
    // Each start raises the count, while fail, restart and finish only report it. The first run
    // left 1 in the store, so this start logs 2 and the start after the fail logs 3. The finish
    // logs 3 and resets, so level 6 opens at 1.
    kit.LevelStart(5);
    kit.FailLevel(5);
    kit.LevelStart(5);
    kit.LevelFinish(5);
    kit.LevelStart(6);
    kit.CustomEvent("note");
    EXPECT_EQ(KitEvents(),
              (std::vector<std::string>{"levelStarted 5 1", "levelFailed 5 1", "levelRestarted 5 1",
                                        "levelStarted 5 2", "levelFailed 5 2", "levelStarted 5 3",
                                        "levelCompleted 5 3", "levelStarted 6 1"}));
    // The custom event carries no attempt and is missing from KitEvents, so it is checked on the
    // raw log, where it must be the last entry.
    const auto all = ServiceEventLog::EventsOf("PublisherAnalytics");
    EXPECT_EQ(all.back().event, "debug");
    EXPECT_EQ(all.back().data["message"], "note");
}

TEST_F(AnalyticsTest, FacebookLevelEventsComeInPairsCreditsFirst) {
    QuarnStudioProviderV2 fb;
    EXPECT_TRUE(engine::FacebookSdk::IsInitialized());
    QuarnStudioProviderV2 again;  // already initialised: no second init
    // Drops the initialisation entry, so that the loop below can insist on finding nothing but app
    // events.
    ServiceEventLog::Clear();
    fb.LevelStart(3);
    fb.Restart(4);
    fb.CustomEvent("x");
    std::vector<std::string> names;
    for (const auto& e : ServiceEventLog::EventsOf("Facebook")) {
        // A fatal check, because the lines after it read fields that another kind of event may not
        // have.
        ASSERT_EQ(e.event, "appEvent");
        // The values are compared as JSON text, which also shows their type: the sum is a float,
        // "3.0", and the level parameter an integer, "3". A level call gives a credits event of
        // 1.0 and then its own event with the level as the sum; a custom event gives the credits
        // event alone.
        names.push_back(e.data["name"].get<std::string>() + "/" + e.data["valueToSum"].dump() + "/" +
                        e.data["parameters"].dump());
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "fb_mobile_spent_credits/1.0/{\"level\":3}", "level_start/3.0/{\"level\":3}",
                         "fb_mobile_spent_credits/1.0/{\"level\":4}", "level_restart/4.0/{\"level\":4}",
                         "fb_mobile_spent_credits/1.0/{\"param\":\"x\"}"}));
}

TEST_F(AnalyticsTest, TheLogProviderWritesOneLinePerCall) {
    // The capture has to exist before the first call. It receives the lines although the fixture
    // has turned echo off.
    engine::LogCapture log;
    LoggerAnalytics logger;
    logger.LevelStart(1);
    logger.LevelFinish(2);
    logger.FailLevel(3);
    logger.Restart(4);
    logger.CustomEvent("x");
    EXPECT_EQ(log.Messages(engine::LogLevel::Info),
              (std::vector<std::string>{"<color=red>LevelStart_1</color>", "<color=red>LevelFinish_2</color>",
                                        "<color=red>FailLevel_3</color>", "<color=red>Restart_4</color>",
                                        "<color=red>Custom_x</color>"}));
}

}  // namespace
