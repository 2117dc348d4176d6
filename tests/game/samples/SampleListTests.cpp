// The sample scene list: every sample opens by name, and none of them is one of the game's levels.
#include <gtest/gtest.h>

#include <set>

#include "SamplesFixture.h"
#include "game/samples/SampleScenes.h"
#include "support/TestSupport.h"

namespace {

using SampleList = samplestest::SampleSceneTest;

TEST_F(SampleList, EverySampleSceneOpensByNameAndRunsWithoutErrorsOutsideTheLevelList) {
    const auto list = samples::ListSampleScenes(testsupport::SourcePath("assets"));
    ASSERT_GE(list.size(), 6u);
    // The level list has to be loaded before SceneList is read for the comparison below.
    ASSERT_TRUE(world->LoadSceneList());
    const std::set<std::string> levels(world->SceneList().begin(), world->SceneList().end());
    std::set<std::string> names;
    for (const auto& s : list) {
        // insert reports false in second when the name is already there, so two samples with one
        // name fail here.
        EXPECT_TRUE(names.insert(s.name).second) << s.name;
        EXPECT_FALSE(s.about.empty()) << s.name;
        EXPECT_EQ(levels.count(s.scene), 0u) << s.scene;
        // All samples open one after another in the same world, so trouble left behind by one
        // scene can show up in the next.
        Open(s.name);
        // -1 marks a scene that has no place in the level list.
        EXPECT_EQ(world->GetScene().GetBuildIndex(), -1);
        Tick(5);
        // The log isn't cleared between samples. An error in one is therefore counted again for
        // those after it, and the first name reported is the one to look at.
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << s.name;
    }
    EXPECT_TRUE(names.count("Injection") && names.count("Signals") && names.count("Pool") &&
                names.count("Money") && names.count("LevelLoop") && names.count("FreeCamera"));
}

TEST_F(SampleList, NamesMatchIgnoringCaseAndAnUnknownNameListsTheKnownOnes) {
    // Asked for in lower case, the scene still carries its own spelling, Money.
    EXPECT_TRUE(samples::LoadSampleScene(*world, "money"));
    EXPECT_EQ(world->GetScene().GetName(), "Money");
    // A game level is no sample, so its name is refused and the error lists the names that would
    // work.
    EXPECT_FALSE(samples::LoadSampleScene(*world, "Level1"));
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error, "there is no sample scene 'Level1' (sample scenes: Injection"));
    const std::string help = samples::SampleScenesHelp(testsupport::SourcePath("assets"));
    EXPECT_NE(help.find("  Pool "), std::string::npos);
    EXPECT_NE(help.find("FreeCamera"), std::string::npos);
}

TEST_F(SampleList, ABrokenListIsReportedWithTheFileAndThePlace) {
    const std::string dir = testsupport::TempDir("samplelist");
    // Rewrites samples.json from the start each time, as mode "w" cuts the old text off. ASSERT_NE
    // leaves only this lambda, not the test.
    auto write = [&](const std::string& text) {
        FILE* f = std::fopen((dir + "/samples.json").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    write(R"({"samples": [{"name": "A", "scene": "../../etc/passwd"}, {"name": "", "scene": "x.json"},
                          {"name": "B", "scene": "samples/B.json"}]})");
    const auto list = samples::ListSampleScenes(dir);
    // Entry 0 points outside the folder and entry 1 has an empty name; both are dropped with an
    // error that gives their index, and entry 2 is still listed. The test writes no
    // samples/B.json, so listing alone doesn't need the scene file.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "B");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "samples.json: /samples/0: the scene lies outside"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "samples.json: /samples/1/name"));
    // Text that can't be parsed at all gives an empty list rather than an exception.
    write("{not json");
    EXPECT_TRUE(samples::ListSampleScenes(dir).empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "samples.json"));
}

}  // namespace
