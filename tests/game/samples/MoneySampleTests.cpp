// The money sample: the label shows the money, -20 can be pressed exactly while 20 can be spent.
#include <gtest/gtest.h>

#include <ostream>

#include "SamplesFixture.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Graphic.h"
#include "game/services/MoneySystem.h"

namespace {

// One starting amount, whether -20 can be pressed with it, and the amount expected after a click
// on that button.
struct MoneyCase {
    int money;
    bool interactable;
    int afterDecrement;  // after a click on -20
};

// GoogleTest finds this by argument lookup and prints the amount in failure messages; without it
// the struct would show as raw bytes.
void PrintTo(const MoneyCase& c, std::ostream* os) {
    *os << "money " << c.money;
}

class MoneySample : public samplestest::SampleSceneTest, public testing::WithParamInterface<MoneyCase> {};

TEST_P(MoneySample, TheDecrementButtonFollowsTheMoneyAndSpendsOnlyWhatCanBeSpent) {
    const MoneyCase& c = GetParam();
    // Stored before the scene opens, so the first label text and button state must come from the
    // saved amount.
    engine::Prefs::SetInt(MoneySystem::PlayerMoneyPrefsId, c.money);
    Open("Money");
    Tick();
    auto* label = Find<engine::Text>("Money");
    auto* spend = Find<engine::Button>("Decrement");
    ASSERT_TRUE(label && spend);
    EXPECT_EQ(label->GetText(), std::to_string(c.money));
    EXPECT_EQ(spend->interactable, c.interactable);

    // The click is sent even when the button is off: with 19 it must change nothing, neither the
    // saved amount nor the label.
    Click("Decrement");
    // The default of -1 tells a missing entry from a saved 0, which is what the case of 20 ends
    // with.
    EXPECT_EQ(engine::Prefs::GetInt(MoneySystem::PlayerMoneyPrefsId, -1), c.afterDecrement);
    EXPECT_EQ(label->GetText(), std::to_string(c.afterDecrement));
    EXPECT_EQ(spend->interactable, c.afterDecrement >= 20);

    // Adding 10 brings 19 to 29, which turns the button on, while 0 and 1 become 10 and 11 and
    // leave it off.
    Click("Increment");
    EXPECT_EQ(engine::Prefs::GetInt(MoneySystem::PlayerMoneyPrefsId, -1), c.afterDecrement + 10);
    EXPECT_EQ(label->GetText(), std::to_string(c.afterDecrement + 10));
    EXPECT_EQ(spend->interactable, c.afterDecrement + 10 >= 20);
}

INSTANTIATE_TEST_SUITE_P(AroundThePrice, MoneySample,
                         testing::Values(MoneyCase{19, false, 19}, MoneyCase{20, true, 0},
                                         MoneyCase{21, true, 1}),
                         [](const testing::TestParamInfo<MoneyCase>& i) {
                             // The amount serves as the test's name, so each case needs a
                             // different one.
                             return std::to_string(i.param.money);
                         });

using MoneySampleFresh = samplestest::SampleSceneTest;

TEST_F(MoneySampleFresh, TwoIncrementsMakeTheFirstDecrementPossible) {
    Open("Money");
    Tick();
    auto* spend = Find<engine::Button>("Decrement");
    ASSERT_NE(spend, nullptr);
    EXPECT_EQ(Find<engine::Text>("Money")->GetText(), "0");
    EXPECT_FALSE(spend->interactable);
    // With nothing saved the money starts at 0. One click gives 10, still too little; the second
    // gives exactly 20, which is enough, and spending it returns to 0.
    Click("Increment");
    EXPECT_FALSE(spend->interactable);
    Click("Increment");
    EXPECT_TRUE(spend->interactable);
    Click("Decrement");
    EXPECT_EQ(Find<engine::Text>("Money")->GetText(), "0");
}

}  // namespace
