// The balance simulator: runs repeat exactly whatever the number of jobs, outcomes come from the level,
// and the report's arithmetic.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/ServiceEventLog.h"
#include "game/sim/Chart.h"
#include "game/sim/Pool.h"
#include "game/sim/Report.h"
#include "game/sim/Simulate.h"
#include "game/sim/Soak.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Builds one gate: x sets its side and its name, and its one child is a prefab instance with the
// count overridden. The same kind string names the prefab file, the child and the component whose
// field is overridden, so it must fit all three. nlohmann reads a brace list of string-first pairs
// as an object and other lists as arrays, so adding or dropping one brace level silently changes
// the JSON's shape.
json Gate(const std::string& kind, int count, float x) {
    return {{"name", x < 0 ? "Left" : "Right"},
            {"position", {x, 0, 0}},
            {"children",
             {{{"prefab", "prefabs/" + kind + ".json"},
               {"name", kind},
               {"overrides", {{{"type", kind}, {"fields", {{"_count", count}}}}}}}}}};
}

// A level of one gate group at z 8 on a track 24 long.
json TinyLevel(const std::string& kind, int count) {
    // Both gates get the same kind and count, so the side a bot picks can't change the result. The
    // track is centred at z 10 and 24 long, so it runs from -2 to 22. The helper's id "relay" must
    // match the ref in InjectSignal's field.
    return {{"objects",
             {{{"id", "system"},
               {"name", "System"},
               {"components",
                {{{"type", "MonoDI"}},
                 {{"type", "WaitSystem"}},
                 {{"type", "InjectSignalHelper"}, {"id", "relay"}},
                 {{"type", "InjectSignal"}, {"fields", {{"_injectSignalHelper", {{"ref", "relay"}}}}}},
                 {{"type", "SceneProgression"}}}}},
              {{"name", "Track"},
               {"position", {0, -0.05, 10}},
               {"scale", {6, 0.1, 24}},
               {"components",
                {{{"type", "engine::MeshFilter"}, {"fields", {{"mesh", "Cube"}}}},
                 {{"type", "engine::MeshRenderer"}, {"fields", {{"material", "Track"}}}}}}},
              {{"prefab", "prefabs/Crowd.json"}, {"name", "Crowd"}},
              {{"name", "Gates"},
               {"position", {0, 0, 8}},
               {"components", {{{"type", "RootBonus"}}}},
               {"children", {Gate(kind, count, -1.3f), Gate(kind, count, 1.3f)}}}}}};
}

// An asset folder with the game's pre-built objects and materials and two tiny levels.
std::string TinyAssets() {
    const std::string dir = testsupport::TempDir("sim-assets");
    // Copied, not linked: the asset folder refuses links that lead out of it.
    for (const char* sub : {"prefabs", "materials", "animations"})
        fs::copy(testsupport::SourcePath("assets/") + sub, fs::path(dir) / sub, fs::copy_options::recursive);
    fs::create_directory(fs::path(dir) / "scenes");
    // An empty scene takes index 0 of the list, so a level number is also its index there: 1 is
    // Gain, 2 is Wall, and 3 lies past the end.
    std::ofstream(fs::path(dir) / "scenes/First.json") << json{{"objects", json::array()}}.dump();
    // The unnamed stream closes at the end of its statement, so the file is complete on disk
    // before a run opens it.
    std::ofstream(fs::path(dir) / "scenes/Gain.json") << TinyLevel("Appendor", 5).dump();
    std::ofstream(fs::path(dir) / "scenes/Wall.json") << TinyLevel("Reducer", 50).dump();
    std::ofstream(fs::path(dir) / "scenes.json")
        << json{{"scenes", {"scenes/First.json", "scenes/Gain.json", "scenes/Wall.json"}}}.dump();
    return dir;
}

// Crosses bots with seeds 1 to `seeds`, with the seeds varying fastest. With three bots and two
// seeds, indexes 0-1 are the first bot, 2-3 the second and 4-5 the third; tests pick results by
// these positions.
std::vector<sim::RunPlan> Plans(const std::string& assets, int level, const std::vector<std::string>& bots,
                                int seeds) {
    std::vector<sim::RunPlan> plans;
    for (const auto& bot : bots)
        for (int s = 1; s <= seeds; ++s) {
            sim::RunPlan plan;
            plan.level = level;
            plan.bot = bot;
            plan.seed = static_cast<std::uint64_t>(s);
            plan.assets = assets;
            // Far above the 8.6 seconds or so that a won tiny level takes, so the limit doesn't
            // decide those outcomes.
            plan.maxSeconds = 60;
            plans.push_back(plan);
        }
    return plans;
}

}  // namespace

TEST(Simulate, RunsRepeatExactlyOnAnyNumberOfJobs) {
    const auto plans = Plans(testsupport::SourcePath("assets"), 1, {"best", "human", "random"}, 2);
    const auto one = sim::RunAll(plans, 1);
    const auto three = sim::RunAll(plans, 3);
    // The loop below indexes both result lists by plan, so a wrong size has to end the test here.
    ASSERT_EQ(one.size(), plans.size());
    ASSERT_EQ(three.size(), plans.size());
    bool randomDiffers = false;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        SCOPED_TRACE(plans[i].bot + " seed " + std::to_string(plans[i].seed));
        EXPECT_TRUE(one[i].outcome == "win" || one[i].outcome == "loss") << one[i].outcome << one[i].error;
        // Bot and seed show that results come back in plan order, not in the order in which
        // parallel jobs finish.
        EXPECT_EQ(one[i].bot, plans[i].bot);
        EXPECT_EQ(one[i].seed, plans[i].seed);
        EXPECT_FALSE(one[i].crowd.empty());
        EXPECT_TRUE(one[i].SameAs(three[i]));
        // Compared apart from SameAs so that a mismatch prints both crowd series.
        EXPECT_EQ(one[i].crowd, three[i].crowd);
    }
    // The bots play differently: the best bot reaches the end with the crowd its gates promise.
    EXPECT_EQ(one[0].crowdAtBoss, 96);
    // Indexes 4 and 5 are the random bot's two seeds. One differing run is enough, since a random
    // run may happen to match the best one.
    for (std::size_t i = 4; i < plans.size(); ++i)
        randomDiffers = randomDiffers || one[i].crowd != one[0].crowd;
    EXPECT_TRUE(randomDiffers);
}

TEST(Simulate, OutcomeComesFromTheLevel) {
    const std::string assets = TinyAssets();
    const auto gain = sim::RunAll(Plans(assets, 1, {"best", "random"}, 1), 2);
    ASSERT_EQ(gain.size(), 2u);
    for (const auto& r : gain) {
        SCOPED_TRACE(r.bot);
        EXPECT_EQ(r.outcome, "win") << r.error;
        // The crowd begins at 9, so a gate that adds 5 gives the 14 expected as the boss count,
        // the peak and the last sample.
        EXPECT_EQ(r.crowdStart, 9);
        EXPECT_EQ(r.crowdAtBoss, 14);  // both gates add 5
        EXPECT_EQ(r.crowdPeak, 14);
        // The track's far end is 22 ahead at 4 a second, and the run waits 3 s off the track.
        EXPECT_NEAR(r.duration, 22.5 / 4 + 3, 0.5);
        ASSERT_FALSE(r.crowd.empty());
        EXPECT_EQ(r.crowd.front(), 9);
        EXPECT_EQ(r.crowd.back(), 14);
    }
    // A gate that takes 50 from a crowd of 9 leaves nobody, so the run is lost at the gate. That
    // gate is 8 ahead at 4 a second, which gives about 2 seconds, without the wait that follows a
    // win.
    const auto wall = sim::RunAll(Plans(assets, 2, {"best"}, 1), 1);
    ASSERT_EQ(wall.size(), 1u);
    EXPECT_EQ(wall[0].outcome, "loss");
    EXPECT_EQ(wall[0].crowdAtBoss, 0);
    EXPECT_NEAR(wall[0].duration, 8.0 / 4, 0.5);

    // Level 3 is past the end of the three-scene list. The failure has to come back as a result
    // with its own outcome and text, not as an exception out of RunAll.
    sim::RunPlan missing = Plans(assets, 3, {"best"}, 1)[0];
    const auto none = sim::RunAll({missing}, 1);
    EXPECT_EQ(none[0].outcome, "error");
    EXPECT_NE(none[0].error.find("not in the scene list"), std::string::npos);
}

TEST(Simulate, ReportArithmetic) {
    EXPECT_EQ(sim::Percentile({}, 0.5), 0);
    EXPECT_EQ(sim::Percentile({7}, 0.1), 7);
    // The input is unsorted on purpose. The results are values from the list itself: interpolating
    // would give 1.9 and 9.1 for the two ten-value cases below instead of 1 and 9.
    EXPECT_EQ(sim::Percentile({5, 1, 4, 2, 3}, 0.5), 3);
    EXPECT_EQ(sim::Percentile({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.1), 1);
    EXPECT_EQ(sim::Percentile({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.9), 9);

    std::vector<sim::RunResult> runs;
    // Runs 0 to 2 are the best bot's, with boss crowds 0, 10, 20, hazard losses 0, 3, 6 and money
    // 100, 0, 100; run 1 is the loss. Run 3 is the random bot's only run, with hazard losses of 9.
    for (int i = 0; i < 4; ++i) {
        sim::RunResult r;
        r.level = 2;
        r.bot = i < 3 ? "best" : "random";
        r.outcome = i == 1 ? "loss" : "win";
        r.crowdAtBoss = i * 10;
        r.duration = 30;
        r.money = i == 1 ? 0 : 100;
        r.hazardLosses = i * 3;
        runs.push_back(r);
    }
    // The bots are passed in the opposite order to the runs, which shows that the summary rows
    // follow this list.
    const auto s = sim::Summarise(runs, {"random", "best"});
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].bot, "random");
    EXPECT_EQ(s[1].bot, "best");
    EXPECT_EQ(s[1].runs, 3);
    EXPECT_EQ(s[1].wins, 2);
    EXPECT_NEAR(s[1].winRate, 2.0 / 3, 1e-9);
    EXPECT_EQ(s[1].crowdMedian, 10);
    // The lost run counts as zero money instead of being left out: (100 + 0 + 100) / 3.
    EXPECT_NEAR(s[1].moneyMean, 200.0 / 3, 1e-9);
    EXPECT_NEAR(s[1].hazardLossesMean, 3.0, 1e-9);
    EXPECT_NEAR(s[0].hazardLossesMean, 9.0, 1e-9);
    const std::string csv = sim::FormatCsv(s);
    // The row is matched as exact text, so column order and decimals are part of the format. The
    // newline pins the hazard mean of 3.00 as the last column.
    EXPECT_NE(csv.find("2,best,3,2,0.6667,0,10,20,30.00,0.00,66.67,0,0,3.00\n"), std::string::npos) << csv;
    EXPECT_NE(sim::FormatTable(s).find("   3.0"), std::string::npos);
    const auto j = json::parse(sim::FormatJson(s, runs, 0.5f));
    EXPECT_EQ(j["runs"].size(), 4u);
    // A run written to JSON text and read back must equal the original.
    EXPECT_TRUE(sim::RunResultFromJson(j["runs"][2]).SameAs(runs[2]));

    const auto image = sim::DrawChart(s, {"random", "best"}, 600, 400);
    EXPECT_EQ(image.width, 600);
    EXPECT_EQ(image.height, 400);
}

TEST(Simulate, LevelSelection) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<int> levels;
    };
    // The upper limit is 5, so "6" is out of range. In "1,4-5,4" the second 4 is dropped as a
    // duplicate.
    const Case cases[] = {{"all", true, {1, 2, 3, 4, 5}},
                          {"3", true, {3}},
                          {"2-4", true, {2, 3, 4}},
                          {"1,4-5,4", true, {1, 4, 5}},
                          {"0", false, {}},
                          {"6", false, {}},
                          {"4-2", false, {}},
                          {"x", false, {}},
                          {"", false, {}},
                          {"2-", false, {}}};
    for (const Case& c : cases) {
        std::vector<int> levels;
        std::string why;
        // The levels are compared only for accepted text; a refused one must give a reason
        // instead.
        EXPECT_EQ(sim::ParseLevels(c.text, 5, levels, why), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(levels, c.levels) << c.text;
        else
            EXPECT_FALSE(why.empty()) << c.text;
    }
}

TEST(Soak, PlaysLevelAfterLevelThroughTheLevelFlow) {
    const std::string assets = TinyAssets();
    const std::string csv = testsupport::TempDir("soak") + "/soak.csv";
    // For soak, --levels is how many levels to play, not which: 4 are played from a list that has
    // only two.
    std::vector<std::string> args{"soak", "--levels", "4", "--assets", assets, "--csv", csv};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // A lost level is a normal result, so the exit code is still 0.
    EXPECT_EQ(sim::SoakMain(static_cast<int>(argv.size()), argv.data(), assets), 0);
    std::ifstream in(csv);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u);  // a header and one line a level
    // Level 1 of the tiny list is always won, level 2 always lost: a win moves on, a loss replays.
    EXPECT_EQ(lines[1].substr(0, 4), "1,1,");
    EXPECT_NE(lines[1].find(",win,"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].substr(0, 4), "2,2,");
    EXPECT_NE(lines[2].find(",loss,"), std::string::npos) << lines[2];
    // The first two columns are the run's number and its level. Run 2 lost level 2, so run 3 plays
    // level 2 again.
    EXPECT_EQ(lines[3].substr(0, 4), "3,2,");
}

namespace {

// Taking the arguments by value gives the tool writable strings that live until it returns. The
// pointer array has no null at its end, so a tool must stop at argc.
int RunTool(int (*tool)(int, char**, const std::string&), std::vector<std::string> args,
            const std::string& assets) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    return tool(static_cast<int>(argv.size()), argv.data(), assets);
}

}  // namespace

TEST(Simulate, ArgumentsThatWouldRunNothingOrForeverAreRefused) {
    const std::string assets = TinyAssets();
    struct Case {
        int (*tool)(int, char**, const std::string&);
        std::vector<std::string> args;
    };
    // NaN compares false with everything and 1e-30 is above zero, so a plain test for "zero or
    // less" would let both through.
    const std::vector<Case> cases{
        {sim::SimulateMain, {"simulate", "--levels", "1", "--seeds", "1", "--max-seconds", "nan"}},
        {sim::SimulateMain, {"simulate", "--levels", "1", "--seeds", "1", "--bots", ",,,"}},
        {sim::SoakMain, {"soak", "--levels", "1", "--max-seconds", "-1"}},
        {sim::SoakMain, {"soak", "--levels", "1", "--max-seconds", "1e-30"}},
        {sim::SoakMain, {"soak", "--levels", "1", "--max-seconds", "nan"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--assets", assets});
        // The last two arguments are now --assets and its folder, so the option under test and its
        // value sit at size - 4 and size - 3.
        EXPECT_NE(RunTool(c.tool, args, assets), 0)
            << args[0] << " " << args[args.size() - 4] << " " << args[args.size() - 3];
    }
}

TEST(Simulate, AMissingTemporaryFolderIsAnErrorNotACrash) {
    const std::string assets = TinyAssets();
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer from getenv; afterwards `old` only tells
    // whether the variable was set.
    const std::string keep = old ? old : "";
    ::setenv("TMPDIR", "/nonexistent/swarmline-tmp", 1);
    const int simulate =
        RunTool(sim::SimulateMain, {"simulate", "--levels", "1", "--seeds", "1", "-q"}, assets);
    const int soak = RunTool(sim::SoakMain, {"soak", "--levels", "1"}, assets);
    if (old)
        ::setenv("TMPDIR", keep.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    // Both tools run inside the test process, so a crash would end the whole test program before
    // this line.
    EXPECT_EQ(simulate, 2);
    EXPECT_EQ(soak, 2);
}

TEST(Simulate, ASceneListThatIsAPipeIsRefusedNotWaitedOn) {
    const std::string dir = testsupport::TempDir("sim-fifo");
    // Opening a pipe for reading normally blocks until a writer comes, and none does here. A
    // regression would therefore hang, not fail an expectation.
    ASSERT_EQ(::mkfifo((dir + "/scenes.json").c_str(), 0600), 0);
    EXPECT_EQ(RunTool(sim::SimulateMain, {"simulate", "--levels", "1", "--seeds", "1", "-q"}, dir), 2);
}

TEST(Simulate, RunsKeepTheirAnalyticsOutOfThePlayersEventLog) {
    const std::string assets = TinyAssets();
    const std::string playerLog = testsupport::TempDir("sim-events") + "/service-events.jsonl";
    const std::string before = engine::ServiceEventLog::FilePath();
    engine::ServiceEventLog::SetFilePath(playerLog);
    const auto results = sim::RunAll(Plans(assets, 1, {"best"}, 1), 1);
    // Restored before the first ASSERT, which would leave the test early and keep the changed path
    // for later tests.
    engine::ServiceEventLog::SetFilePath(before);
    ASSERT_EQ(results.size(), 1u);
    // The missing log file proves something only if the run really played.
    EXPECT_EQ(results[0].outcome, "win") << results[0].error;
    EXPECT_FALSE(fs::exists(playerLog));
}

TEST(Simulate, NoPipeIsRetriedThenReportedInsteadOfSpinning) {
    const std::string assets = TinyAssets();
    // The descriptor limit and the used-up descriptors stay in the child and vanish with it.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Every descriptor number in use, so that pipe() fails for good.
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        // A low soft limit keeps the loop that fills the descriptor table short.
        limit.rlim_cur = 64;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
        }
        engine::Log::SetEcho(false);
        const auto results = sim::RunAll(Plans(assets, 1, {"best"}, 2), 1);
        // The child answers through its exit code, since an expectation failing in a forked copy
        // wouldn't reach the parent's results.
        const bool reported = results.size() == 2 && results[0].outcome == "crash" &&
                              results[0].error.find("no pipe") != std::string::npos &&
                              results[1].outcome == "crash";
        ::_exit(reported ? 0 : 1);
    }
    int status = 0;
    // Waits with no timeout, so endless retrying in the child would show as a hang here.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
