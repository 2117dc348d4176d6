// The bots' check of generated levels: what passes and what does not.
#include <gtest/gtest.h>

#include "game/sim/LevelCheck.h"

namespace {

// The default of 80 seconds lies inside the allowed 60 to 100, so a run fails only for what a case
// changes.
sim::RunResult OneRun(const std::string& bot, std::uint64_t seed, const std::string& outcome,
                      float seconds = 80, int fell = 0) {
    sim::RunResult r;
    // The runs say 13 even in cases judged at level 200; the band follows the level passed to
    // Judge.
    r.level = 13;
    r.bot = bot;
    r.seed = seed;
    r.outcome = outcome;
    r.duration = seconds;
    r.fellThrough = fell;
    return r;
}

// `seeds` seeds a bot: best wins all, human wins `human`, random wins `random`.
std::vector<sim::RunResult> Runs(int human, int random, int seeds = 3) {
    std::vector<sim::RunResult> out;
    // Each seed adds best, human and random in that order, and the cases below index by it:
    // runs[4] is the human bot on seed 2, runs[5] the random bot on seed 2.
    for (std::uint64_t s = 1; s <= static_cast<std::uint64_t>(seeds); ++s) {
        out.push_back(OneRun("best", s, "win"));
        out.push_back(OneRun("human", s, static_cast<int>(s) <= human ? "win" : "loss"));
        out.push_back(OneRun("random", s, static_cast<int>(s) <= random ? "win" : "loss"));
    }
    return out;
}

}  // namespace

TEST(LevelCheck, TheHumanBandFallsWithTheLevel) {
    EXPECT_EQ(sim::HumanBand(13).low, 70);
    EXPECT_EQ(sim::HumanBand(13).high, 100);
    EXPECT_EQ(sim::HumanBand(200).low, 30);
    EXPECT_EQ(sim::HumanBand(200).high, 70);
    EXPECT_EQ(sim::HumanBand(500).low, 30);
    // Neighbouring levels may share a band, but neither edge may rise as levels go up.
    for (int level = 14; level <= 200; ++level) {
        EXPECT_LE(sim::HumanBand(level).low, sim::HumanBand(level - 1).low);
        EXPECT_LE(sim::HumanBand(level).high, sim::HumanBand(level - 1).high);
    }
}

TEST(LevelCheck, ALevelPassesOnlyWhenEveryRuleHolds) {
    struct Case {
        const char* name;
        std::vector<sim::RunResult> runs;
        int level;
        bool pass;
        const char* why;
        int seeds = 3;
    };
    // The human band gives way by one run. At 13, 2 of 3 is 67%, under 70, yet passes, while 1 of
    // 3 fails. At 200, 5 of 6 is 83%, over 70, and passes, while 6 of 6 fails.
    std::vector<Case> cases = {
        {"all good", Runs(3, 0), 13, true, ""},
        {"human one run short of the band", Runs(2, 1), 13, true, ""},
        {"human two runs short", Runs(1, 0), 13, false, "the human-like bot won 1 of 3 (band 70-100%)"},
        {"human wins too often late", Runs(6, 0, 6), 200, false,
         "the human-like bot won 6 of 6 (band 30-70%)", 6},
        {"human late, one run over the band", Runs(5, 0, 6), 200, true, "", 6},
        {"human late, inside the band", Runs(2, 0), 200, true, ""},
        {"random wins most", Runs(3, 2), 13, false, "the random bot won 2 of 3"},
    };
    {
        auto runs = Runs(3, 0);
        runs[0].outcome = "loss";
        cases.push_back({"best loses one", runs, 13, false, "the best bot lost 1 of 3"});
    }
    {
        auto runs = Runs(3, 0);
        // The human bot still wins 2 of 3, which is allowed, so the timeout alone fails the level.
        runs[4].outcome = "timeout";
        cases.push_back({"a timeout", runs, 13, false, "human seed 2: timeout"});
    }
    {
        auto runs = Runs(3, 0);
        runs[2].outcome = "error";
        runs[2].error = "scene levelgen:13 did not load";
        cases.push_back(
            {"an error", runs, 13, false, "random seed 1: error (scene levelgen:13 did not load)"});
    }
    {
        auto runs = Runs(3, 0);
        // This run was a loss already, so the win counts stay as they were and only the fall can
        // fail it.
        runs[5].fellThrough = 4;
        cases.push_back(
            {"units through the floor", runs, 13, false, "random seed 2: 4 units fell through the world"});
    }
    {
        auto runs = Runs(3, 0);
        for (auto& r : runs)
            r.duration = 45;
        // The case takes its own copy of the runs, so setting them to 120 seconds afterwards
        // leaves this one at 45.
        cases.push_back({"too short", runs, 13, false, "the best bot's run takes 45 s (60 to 100 s)"});
        for (auto& r : runs)
            r.duration = 120;
        cases.push_back({"too long", runs, 13, false, "the best bot's run takes 120 s (60 to 100 s)"});
    }
    cases.push_back({"no runs", {}, 13, false, "no best run"});
    for (const Case& c : cases) {
        const sim::Verdict v = sim::Judge(c.level, c.runs, c.seeds);
        EXPECT_EQ(v.pass, c.pass) << c.name << ": " << v.why;
        // The whole text is compared, so a pass must give no reason and a failure exactly the one
        // expected.
        EXPECT_EQ(v.why, c.why) << c.name;
    }
}

TEST(LevelCheck, OnlyTheSeedsAskedForCount) {
    auto runs = Runs(3, 0);
    runs.push_back(OneRun("best", 4, "loss"));  // a fourth seed, outside the first three
    EXPECT_TRUE(sim::Judge(13, runs, 3).pass);
    EXPECT_FALSE(sim::Judge(13, runs, 4).pass);
    // The last argument is the first seed to count, so three seeds from 2 leave out seed 1 and
    // reach seed 4.
    EXPECT_FALSE(sim::Judge(13, runs, 3, 2).pass) << "seeds 2 to 4 take in the lost fourth";
}
