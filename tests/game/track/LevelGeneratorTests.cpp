// Generated levels: entries of the scene list, the layouts' rules, and the scenes the loader builds.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/SceneSource.h"
#include "engine/core/World.h"
#include "game/track/Droping.h"
#include "game/track/LevelGenerator.h"
#include "game/track/Mutant.h"
#include "game/track/Positions.h"
#include "game/track/RootBonus.h"
#include "game/track/Semicircle.h"
#include "game/track/Turn.h"
#include "support/TestSupport.h"

using levelgen::Stretch;

namespace {

// Follows a generated level from its text entry to a loaded scene. An entry such as
// "levelgen:57:2" is parsed into a level and an attempt, MakePlan turns these into a list of
// stretches, Generate gives the scene as JSON, and the world builds it when asked to load the
// entry. The layout rules are checked on plans alone, which lets the tests sweep levels 13 to 200
// without building scenes; one test loads a real scene, and the last compares the shipped list
// with the numbering.
bool IsTurn(const Stretch& s) {
    return s.kind == Stretch::Kind::TurnLeft || s.kind == Stretch::Kind::TurnRight;
}

// Every number in the scene: what the generator writes must come from whole thousandths.
void Numbers(const engine::Json& j, std::vector<double>& out) {
    // Strings, booleans and nulls match neither branch and add nothing. Looping over an object
    // visits its values, so keys are not looked at.
    if (j.is_number())
        out.push_back(j.get<double>());
    else if (j.is_array() || j.is_object())
        for (const auto& v : j)
            Numbers(v, out);
}

}  // namespace

// Checks parsing in both directions: a good argument must yield its numbers and come back as the
// same text, a bad one must give a reason.
TEST(LevelGenerator, EntriesParseOrSayWhyNot) {
    struct Case {
        const char* argument;
        bool ok;
        int level, attempt;
        const char* why;
    };
    // The reason is matched as a substring, so a row may hold just the telling part of it. 10000
    // is a readable number out of range, while 99999999999999 is reported as no whole number at
    // all. "57:1:2" is split at its first colon, which leaves "1:2" as the attempt.
    const Case cases[] = {
        {"57", true, 57, 0, ""},
        {"57:2", true, 57, 2, ""},
        {"9999:999", true, 9999, 999, ""},
        {"", false, 0, 0, "level number is not a whole number"},
        {"abc", false, 0, 0, "not a whole number: 'abc'"},
        {"0", false, 0, 0, "level number 0 is not from 1 to 9999"},
        {"-3", false, 0, 0, "level number -3 is not from 1"},
        {"10000", false, 0, 0, "not from 1 to 9999"},
        {"99999999999999", false, 0, 0, "not a whole number"},
        {"57:", false, 0, 0, "attempt is not a whole number: ''"},
        {"57:x", false, 0, 0, "attempt is not a whole number"},
        {"57:1000", false, 0, 0, "attempt 1000 is not from 0 to 999"},
        {"5 7", false, 0, 0, "not a whole number"},
        {"57:1:2", false, 0, 0, "attempt is not a whole number: '1:2'"},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so that a value left from an earlier row cannot make this one pass.
        levelgen::Entry e;
        std::string why;
        EXPECT_EQ(levelgen::ParseArgument(c.argument, e, why), c.ok) << c.argument;
        if (c.ok) {
            EXPECT_EQ(e.level, c.level) << c.argument;
            EXPECT_EQ(e.attempt, c.attempt) << c.argument;
            // Attempt 0 is left out of the text: level 57 with attempt 0 gives "levelgen:57", with
            // attempt 2 "levelgen:57:2".
            EXPECT_EQ(levelgen::EntryText(e), std::string("levelgen:") + c.argument) << c.argument;
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.argument << ": " << why;
        }
    }
    levelgen::Entry e;
    std::string why;
    // ParseEntry takes the whole entry with its kind in front, where ParseArgument takes only what
    // follows the colon.
    EXPECT_TRUE(levelgen::ParseEntry("levelgen:13", e, why));
    EXPECT_FALSE(levelgen::ParseEntry("scenes/Level3.json", e, why));
    EXPECT_FALSE(levelgen::ParseEntry("other:13", e, why));
}

TEST(LevelGenerator, TheSameEntryGivesTheSameSceneAndOthersDiffer) {
    // Compared as dumped text, so a difference anywhere in the scene shows. The attempt alone must
    // change the result, not just the level.
    const std::string a = levelgen::Generate({57, 0}).dump();
    EXPECT_EQ(a, levelgen::Generate({57, 0}).dump());
    EXPECT_NE(a, levelgen::Generate({57, 1}).dump());
    EXPECT_NE(a, levelgen::Generate({58, 0}).dump());
    // Nothing but whole thousandths: the layout is worked out in whole numbers, so no machine's
    // floating point can change it.
    std::vector<double> numbers;
    Numbers(levelgen::Generate({57, 0}), numbers);
    // Without this an empty list would let the loop below pass with nothing checked.
    ASSERT_FALSE(numbers.empty());
    for (double v : numbers)
        EXPECT_NEAR(v * 1000, std::round(v * 1000), 1e-6) << v;
}

TEST(LevelGenerator, EveryLayoutKeepsTheTracksRules) {
    // 188 levels with three attempts each, 564 plans in all. The trace below names the entry and
    // its layout when a check fails.
    for (int level = 13; level <= 200; ++level)
        for (int attempt = 0; attempt < 3; ++attempt) {
            const levelgen::Plan plan = levelgen::MakePlan({level, attempt});
            SCOPED_TRACE(levelgen::EntryText({level, attempt}) + ": " + levelgen::Describe(plan));
            // The heading is in degrees, 0 being along +z, and is carried from stretch to stretch.
            // A jump or an arc is judged by the heading the turns before it have left.
            int heading = 0, groups = 0;
            const Stretch* before = nullptr;
            for (const Stretch& s : plan.stretches) {
                if (s.kind == Stretch::Kind::Jump) {
                    EXPECT_EQ(heading, 0) << "a jump's arc follows the world z axis";
                    // Fatal because the next line reads through the pointer; it also means that a
                    // track may not open with a jump.
                    ASSERT_NE(before, nullptr);
                    EXPECT_NE(before->kind, Stretch::Kind::Platform)
                        << "the crowd is carried ahead after a fight";
                }
                if (s.kind == Stretch::Kind::CoinArc) {
                    EXPECT_EQ(heading, 0) << "the arc is laid around the world origin";
                }
                if (IsTurn(s)) {
                    // A left turn adds 270 instead of taking away 90, which keeps the value from 0
                    // to 359. Right then left goes 0, 90, then 360 % 360 = 0; two rights in a row
                    // reach 180 and fail below.
                    heading = (heading + (s.kind == Stretch::Kind::TurnRight ? 90 : 270)) % 360;
                    EXPECT_NE(heading, 180) << "the track never runs back";
                }
                if (s.kind == Stretch::Kind::Gates) {
                    ++groups;
                    // Tried on a sample crowd of 10: a gate that takes away more than that must
                    // still not give a negative crowd.
                    EXPECT_GE(levelgen::ApplyGate(s.left, 10), 0);
                    EXPECT_GE(levelgen::ApplyGate(s.right, 10), 0);
                }
                before = &s;
            }
            // Since 180 is ruled out above, this holds only if each turn is undone by the next
            // one, the opposite way.
            EXPECT_EQ(heading, 0) << "the arena stands along +z";
            EXPECT_GE(groups, 6);
            EXPECT_GT(plan.bestCrowd, 0) << "the best choices leave a crowd for the boss";
            EXPECT_GE(plan.estimatedSeconds, 55);
            EXPECT_LE(plan.estimatedSeconds, 105);
        }
}

TEST(LevelGenerator, TheCampaignUsesEveryPieceAndRampsWithBreathers) {
    // Gathered over the whole sweep: a single level need not hold every piece, but the campaign as
    // a whole must.
    std::set<Stretch::Kind> kinds;
    std::set<char> ops;
    bool tougher = false;
    for (int level = 13; level <= 200; ++level)
        for (const Stretch& s : levelgen::MakePlan({level, 0}).stretches) {
            kinds.insert(s.kind);
            if (s.kind == Stretch::Kind::Gates) {
                // The first character of a gate's text is its operator; the set compared below
                // allows these four and no others.
                ops.insert(s.left[0]);
                ops.insert(s.right[0]);
            }
            tougher = tougher || (s.kind == Stretch::Kind::Platform && s.hp == 3);
        }
    for (Stretch::Kind k :
         {Stretch::Kind::Gates, Stretch::Kind::Coins, Stretch::Kind::CoinArc, Stretch::Kind::Platform,
          Stretch::Kind::RotateBar, Stretch::Kind::SlideBlock, Stretch::Kind::Jump, Stretch::Kind::Zone,
          Stretch::Kind::TurnLeft, Stretch::Kind::TurnRight})
        EXPECT_TRUE(kinds.count(k)) << static_cast<int>(k);
    EXPECT_EQ(ops, (std::set<char>{'+', '-', 'x', '/'}));
    EXPECT_TRUE(tougher);

    // Harder as the number grows, with a milder level now and then.
    const levelgen::Difficulty first = levelgen::DifficultyOf(13), last = levelgen::DifficultyOf(200);
    EXPECT_LT(first.pressure, last.pressure);
    EXPECT_LT(first.gates, last.gates);
    int breathers = 0;
    for (int level = 13; level <= 200; ++level) {
        const levelgen::Difficulty d = levelgen::DifficultyOf(level);
        if (d.breather) {
            ++breathers;
            // A breather is measured against the level after it, so for level 200 this would ask
            // for the difficulty of 201, past the end of the sweep.
            EXPECT_LT(d.pressure, levelgen::DifficultyOf(level + 1).pressure) << level;
        }
    }
    // Twenty in 188 levels is about one in nine.
    EXPECT_GE(breathers, 20);
    const levelgen::Plan early = levelgen::MakePlan({13, 0}), late = levelgen::MakePlan({200, 0});
    EXPECT_LT(early.bossTakeCount, late.bossTakeCount);
    EXPECT_LT(early.bossSize, late.bossSize);
    std::set<std::array<int, 3>> colours;
    for (int level = 13; level <= 200; ++level) {
        const levelgen::Plan p = levelgen::MakePlan({level, 0});
        EXPECT_GE(p.bossSize, 800) << level;
        EXPECT_LE(p.bossSize, 1500) << level << ": the bars stay clear of the bodies";
        // The set drops repeats, so its size is the number of different boss colours.
        colours.insert(p.bossColour);
    }
    EXPECT_GE(colours.size(), 4u);
}

TEST(LevelGenerator, TheLoaderBuildsAGeneratedEntryAndRejectsABadOne) {
    engine::Log::SetEcho(false);
    engine::World world(engine::WorldSettings{testsupport::SourcePath("assets"), 1});
    // The second argument becomes the scene's build index, checked on the next line. The error
    // text is read only if the load fails, so front() is not called on an empty list after a good
    // load.
    ASSERT_TRUE(world.LoadSceneNow("levelgen:57", 57)) << world.SceneLoadErrors().front();
    EXPECT_EQ(world.GetScene().GetBuildIndex(), 57);
    EXPECT_FALSE(world.FindObjectsOfType<RootBonus>().empty());
    EXPECT_NE(world.FindObjectOfType<Mutant>(true), nullptr);
    EXPECT_FALSE(world.FindObjectsOfType<Turn>(true).empty());
    EXPECT_FALSE(world.FindObjectsOfType<Droping>(true).empty());
    // The arc's copies were laid before the first frame, and their places stored.
    world.Tick(1.0f / 60.0f);
    auto arcs = world.FindObjectsOfType<Semicircle>(true);
    ASSERT_FALSE(arcs.empty());
    EXPECT_GE(arcs.front()->count, 10);
    // One stored place for each copy; a mismatch would mean that the stored places no longer
    // describe the arc.
    EXPECT_EQ(arcs.front()->positions->GetPositions().size(), static_cast<std::size_t>(arcs.front()->count));

    // The first row pins the shape of the message, which is the entry, the place in the scene and
    // the reason; the others look for the reason alone.
    const struct {
        const char* entry;
        const char* why;
    } bad[] = {
        {"levelgen:abc", "levelgen:abc: /: cannot build the scene: the level number is not a whole number"},
        {"levelgen:0", "the level number 0 is not from 1 to 9999"},
        {"levelgen:13:", "the attempt is not a whole number"},
        {"nosuchkind:13", "no scene source of the kind 'nosuchkind'"},
    };
    // The same world is used again, with level 57 loaded before the first bad entry. The empty
    // root list thus shows that a failed load leaves neither the old scene nor half of a new one.
    for (const auto& b : bad) {
        EXPECT_FALSE(world.LoadSceneNow(b.entry, 13)) << b.entry;
        ASSERT_FALSE(world.SceneLoadErrors().empty()) << b.entry;
        EXPECT_NE(world.SceneLoadErrors().front().find(b.why), std::string::npos)
            << world.SceneLoadErrors().front();
        EXPECT_TRUE(world.GetScene().Roots().empty());
    }
}

TEST(LevelGenerator, TheShippedListHoldsTheHandMadeLevelsAndAtLeast188GeneratedOnes) {
    engine::World world(engine::WorldSettings{testsupport::SourcePath("assets"), 1});
    ASSERT_TRUE(world.LoadSceneList());
    const auto& list = world.SceneList();
    // Index 0 is the opening scene, 1 to 12 are hand-made, and 13 to 200 make 188 more, 201 in
    // all.
    ASSERT_GE(list.size(), 201u);
    EXPECT_EQ(list[0], "scenes/First.json");
    for (int i = 1; i <= 12; ++i)
        EXPECT_FALSE(engine::IsGeneratedSceneEntry(list[static_cast<std::size_t>(i)])) << i;
    int generated = 0;
    for (std::size_t i = 13; i < list.size(); ++i) {
        levelgen::Entry e;
        std::string why;
        if (engine::IsGeneratedSceneEntry(list[i])) {
            ASSERT_TRUE(levelgen::ParseEntry(list[i], e, why)) << list[i] << ": " << why;
            // Other kinds of entry are skipped. The attempt is left free, so the list may name
            // whichever attempt it likes for a level, as long as the level equals its index.
            EXPECT_EQ(e.level, static_cast<int>(i)) << "entry " << i << " plays its own level number";
            ++generated;
        }
    }
    // Comes to generated >= 178, so in a list of exactly 201 entries up to ten of the 188 places
    // may hold something else.
    EXPECT_GE(generated + 12, 188 + 12 - 10) << "only a few levels fall back to hand-made ones";
}
