// The simulator's spending policy: the greedy choice, and a campaign whose upgrades reach the runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/sim/Spending.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

Economy Prices(const json& upgrades) {
    std::vector<std::string> problems;
    // Without skins: the one problem is that the plain skin stands in.
    Economy e = Economy::FromJson(json{{"upgrades", upgrades}}, "test", problems);
    // A price list that fails to parse would add a second problem and fail here, rather than
    // surface later as a puzzling choice.
    EXPECT_EQ(problems.size(), 1u);
    return e;
}

struct GreedyCase {
    int money;
    // Steps already owned of each upgrade, in the order startCrowd, income, power. Each number is
    // also the index of that upgrade's next price.
    std::array<int, 3> held;
    // Index of the upgrade to buy in that same order, or -1 to buy nothing.
    int choice;
};

class GreedyCases : public testing::TestWithParam<GreedyCase> {};

TEST_P(GreedyCases, BuysTheCheapestAffordable) {
    const Economy e = Prices({{"startCrowd", {{"prices", {300, 900}}}},
                              {"income", {{"prices", {200, 1000}}}},
                              {"power", {{"prices", {250}}}}});
    // With {0, 1, 0} held the next prices are 300, 1000 and 250, so power (2) wins. Once an
    // upgrade's count reaches the length of its price list it has no next price and drops out, as
    // power does with {0, 1, 1}.
    EXPECT_EQ(sim::GreedyChoice(e, GetParam().money, GetParam().held), GetParam().choice);
}

INSTANTIATE_TEST_SUITE_P(Spending, GreedyCases,
                         testing::Values(GreedyCase{199, {0, 0, 0}, -1},     // nothing affordable
                                         GreedyCase{200, {0, 0, 0}, 1},      // income is cheapest
                                         GreedyCase{5000, {0, 1, 0}, 2},     // then power at 250
                                         GreedyCase{5000, {0, 1, 1}, 0},     // power at the top
                                         GreedyCase{950, {1, 1, 1}, 0},      // 900 < 1000
                                         GreedyCase{5000, {2, 2, 1}, -1}));  // all at the top

// A level with the shop on its system object: one gate that adds 5, no boss, so it pays nothing;
// free start-crowd steps are bought after every level and show in the next run's crowd.
TEST(Spending, ACampaignCarriesItsUpgradesIntoTheNextRun) {
    const std::string dir = testsupport::TempDir("spend-assets");
    for (const char* sub : {"prefabs", "materials", "animations"})
        fs::copy(testsupport::SourcePath("assets/") + sub, fs::path(dir) / sub, fs::copy_options::recursive);
    fs::create_directory(fs::path(dir) / "scenes");
    const json level = {
        {"objects",
         {{{"id", "system"},
           {"name", "System"},
           {"components",
            {{{"type", "MonoDI"}},
             {{"type", "WaitSystem"}},
             {{"type", "InjectSignalHelper"}, {"id", "relay"}},
             {{"type", "InjectSignal"}, {"fields", {{"_injectSignalHelper", {{"ref", "relay"}}}}}},
             {{"type", "MoneySystem"}},
             {{"type", "ShopSystem"}},
             {{"type", "SceneProgression"}}}}},
          {{"name", "Track"},
           {"position", {0, -0.05, 10}},
           {"scale", {6, 0.1, 24}},
           {"components",
            {{{"type", "engine::MeshFilter"}, {"fields", {{"mesh", "Cube"}}}},
             {{"type", "engine::MeshRenderer"}, {"fields", {{"material", "Track"}}}}}}},
          {{"prefab", "prefabs/Crowd.json"}, {"name", "Crowd"}}}}};
    // Fills index 0 of the scene list, so that Plain.json is level 1.
    std::ofstream(fs::path(dir) / "scenes/First.json") << json{{"objects", json::array()}}.dump();
    std::ofstream(fs::path(dir) / "scenes/Plain.json") << level.dump();
    std::ofstream(fs::path(dir) / "scenes.json")
        << json{{"scenes", {"scenes/First.json", "scenes/Plain.json"}}}.dump();
    // Three steps at price 0, each adding 3 units: affordable with no money, and sold out after
    // three purchases.
    const json upgrades = {{"startCrowd", {{"perLevel", 3}, {"prices", {0, 0, 0}}}}};
    std::ofstream(fs::path(dir) / "economy.json") << json{{"upgrades", upgrades}}.dump();

    sim::RunPlan base;
    base.bot = "best";
    base.assets = dir;
    base.maxSeconds = 30;
    const Economy e = Economy::Load(dir + "/economy.json");
    // Level 1 is listed four times, one run more than there are steps to buy, so the last run
    // shows the campaign with nothing left to purchase.
    const auto campaigns = sim::PlayCampaigns(e, {1, 1, 1, 1}, base, 1, 1, 1, {});
    ASSERT_EQ(campaigns.size(), 1u);
    const auto& steps = campaigns[0].steps;
    ASSERT_EQ(steps.size(), 4u);
    // The later crowds are measured against this one, so a first run that never got going must
    // stop the test and print its error.
    ASSERT_GT(steps[0].run.crowdStart, 0) << steps[0].run.outcome << " " << steps[0].run.error;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // The purchase comes after the run, so run i starts with i steps held: crowds grow by 0,
        // 3, 6 and 9 over the first. The cap of 3 matters only if more runs are added.
        const int held = std::min<int>(static_cast<int>(i), 3);
        EXPECT_EQ(steps[i].held[0], held);
        EXPECT_EQ(steps[i].run.crowdStart, steps[0].run.crowdStart + 3 * held) << "run " << i;
        // Index 0 is startCrowd, bought after each of the first three runs; -1 means nothing was
        // bought after the fourth.
        EXPECT_EQ(steps[i].bought, i < 3 ? 0 : -1);
    }
    // One entry for each step bought, so the fourth run adds none.
    EXPECT_EQ(campaigns[0].bought[0], (std::vector<int>{1, 1, 1}));
    const std::string report = sim::FormatEconomy(e, campaigns, {}, "best", true);
    EXPECT_NE(report.find("| upgrade level | startCrowd price |"), std::string::npos) << report;
}

}  // namespace
