// The shop's rules: prices and caps, skins, the daily streak, money for time away, the journal that
// keeps money and items together, and bad data; on a clock the tests move and a save store in memory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "game/save/IFileInterface.h"
#include "game/services/AdsSystem.h"
#include "game/services/Economy.h"
#include "game/services/MoneySystem.h"
#include "game/services/ShopCore.h"
#include "game/services/ShopSystem.h"
#include "support/TestSupport.h"

namespace {

// The fixture holds this store through a shared_ptr, so its bytes outlive each ShopCore and a
// reopened shop finds what the last one wrote. The store's reads and writes take the lock; a test
// that touches the map directly does so only while no shop is open.
struct Memory final : IFileInterface {
    std::mutex mutex;
    std::map<std::string, std::vector<std::uint8_t>> files;
    void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) override {
        std::lock_guard<std::mutex> lock(mutex);
        files[path] = bytes;
    }
    std::vector<std::uint8_t> ReadBytes(const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex);
        // An unknown path gets an empty entry and reads as no bytes, so a first start and a file
        // emptied by a test look the same to the shop.
        return files[path];
    }
};

constexpr std::int64_t kHour = TimeService::TicksPerSecond * 3600;
constexpr std::int64_t kDay = TimeService::TicksPerDay;

// The four skins cover the ways to own one: plain has neither price nor level, red has only a
// price, gold only a level, and crown needs both. The tests below trace their sums from these
// numbers, so changing one here shifts their expected values.
const char* kEconomy = R"({
 "upgrades": {
  "startCrowd": { "maxLevel": 3, "perLevel": 2, "prices": [100, 200, 400] },
  "income": { "maxLevel": 4, "perLevel": 0.25, "price": { "base": 100, "growth": 1.5, "roundTo": 10 } },
  "power": { "maxLevel": 2, "perLevel": 0.5, "prices": [50, 60] }
 },
 "daily": [10, 20, 30, 40, 50, 60, 70],
 "away": { "perHour": 100, "capHours": 8, "minMinutes": 3 },
 "skins": [
  { "id": "plain", "name": "Plain" },
  { "id": "red", "price": 300, "primary": [1, 0, 0, 1] },
  { "id": "gold", "unlockLevel": 5 },
  { "id": "crown", "price": 100, "unlockLevel": 3, "hat": "crown" }
 ]
})";

Economy TestEconomy(const char* text = kEconomy) {
    std::vector<std::string> problems;
    Economy e = Economy::FromJson(nlohmann::json::parse(text), "test", problems);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    return e;
}

// Money and the journal live in the preferences while levels, skins and streak live in the save
// file. The fixture keeps the two apart so that a test can change or damage one side and look at
// the other.
class ShopTest : public testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Prefs::SetDirectory(testsupport::TempDir("shop"));
        // 2027-01-04 10:00, local.
        using namespace std::chrono;
        // Ten in the morning local time leaves fourteen hours to midnight, which the streak
        // offsets count on.
        now = TimeService::ToTicks(local_days{year{2027} / January / 4} + hours{10});
    }
    void TearDown() override { core.reset(); }

    ShopCore& Open() {
        // The old shop has to close before the new one is built. Assigning over it would construct
        // the new shop first, and that one would read the file without the old one's last changes.
        core.reset();
        // A reference from an earlier Open or Restart dangles from here on, so tests take the new
        // reference or go through core.
        core = std::make_unique<ShopCore>(economy, "shop.sav", file,
                                          [this] { return TimeService::FromTicks(now); });
        // One tick with no frame time lets the shop look at the clock, so an offer for time away
        // can be asked for straight after opening.
        core->Tick(0);
        return *core;
    }
    // The process ends cleanly and starts again: the store's last changes are written, the
    // preferences are read back from disk.
    ShopCore& Restart() {
        // Closing comes before Reload so that the old shop is done with the preferences when they
        // are read again. The reset inside Open then finds nothing to close.
        core.reset();
        engine::Prefs::Reload();
        return Open();
    }
    // Reads the preference directly, not through the shop, so a wrong balance cannot be hidden by
    // the code under test. A missing key counts as 0.
    static int Money() { return engine::Prefs::GetInt("PlayerMoney", 0); }
    static void SetMoney(int m) { engine::Prefs::SetInt("PlayerMoney", m); }

    Economy economy = TestEconomy();
    std::shared_ptr<Memory> file = std::make_shared<Memory>();
    // The clock handed to the shop reads this through the fixture on each call, so changing it
    // moves the time of a shop that is already open.
    std::int64_t now = 0;
    std::unique_ptr<ShopCore> core;
};

// ---- Prices and caps ----

TEST_F(ShopTest, PricesFollowTheListOrTheCurveAndStopAtTheTop) {
    ShopCore& shop = Open();
    EXPECT_EQ(shop.MaxLevel(UpgradeKind::Income), 4);
    // 100, 150, 225, 337.5 rounded to tens (halves up).
    const std::vector<int> income = {100, 150, 230, 340};
    EXPECT_EQ(economy.Upgrade(UpgradeKind::Income).prices, income);
    SetMoney(100000);
    std::vector<int> paid;
    // NextPrice gives -1 at the top, which ends the loop. The ASSERT inside matters too: a refused
    // purchase would leave the price where it was and the loop would never finish.
    while (shop.NextPrice(UpgradeKind::StartCrowd) >= 0) {
        paid.push_back(shop.NextPrice(UpgradeKind::StartCrowd));
        ASSERT_TRUE(shop.Buy(UpgradeKind::StartCrowd));
    }
    EXPECT_EQ(paid, (std::vector<int>{100, 200, 400}));
    EXPECT_EQ(shop.Level(UpgradeKind::StartCrowd), 3);
    EXPECT_EQ(shop.NextPrice(UpgradeKind::StartCrowd), -1);
    EXPECT_FALSE(shop.Buy(UpgradeKind::StartCrowd)) << "past the top";
    // 100 + 200 + 400 is 700, and the refused fourth purchase has taken nothing.
    EXPECT_EQ(Money(), 100000 - 700);
}

struct BuyCase {
    int money;
    int levelBefore;  // power levels bought first (at 1000 money each time)
    bool bought;
    int moneyAfter;
    int levelAfter;
};

class BuyCases : public ShopTest, public testing::WithParamInterface<BuyCase> {};

// A refused purchase has to leave both sides alone: with 49 against a price of 50 the money stays
// 49 and the level 0. At the top the refusal comes from the cap, so even 1000 is untouched.
TEST_P(BuyCases, SpendsOnlyWhatCanBeAfforded) {
    const BuyCase& c = GetParam();
    ShopCore& shop = Open();
    // Both power levels cost 50 + 60 = 110, so the purchases that set up a case cannot run short.
    // The balance is then overwritten with the case's own.
    SetMoney(1000);
    for (int i = 0; i < c.levelBefore; ++i)
        ASSERT_TRUE(shop.Buy(UpgradeKind::Power));
    SetMoney(c.money);
    EXPECT_EQ(shop.Buy(UpgradeKind::Power), c.bought);
    EXPECT_EQ(Money(), c.moneyAfter);
    EXPECT_EQ(shop.Level(UpgradeKind::Power), c.levelAfter);
}

INSTANTIATE_TEST_SUITE_P(Shop, BuyCases,
                         testing::Values(BuyCase{50, 0, true, 0, 1},       // exactly the price
                                         BuyCase{49, 0, false, 49, 0},     // one short
                                         BuyCase{0, 0, false, 0, 0},       // nothing
                                         BuyCase{60, 1, true, 0, 2},       // the second level's price
                                         BuyCase{1000, 2, false, 1000, 2}  // at the top
                                         ));

TEST_F(ShopTest, EffectsAreNeutralAtLevelZeroAndGrowPerLevel) {
    ShopCore& shop = Open();
    EXPECT_EQ(shop.StartCrowdBonus(), 0);
    EXPECT_DOUBLE_EQ(shop.IncomeFactor(), 1.0);
    EXPECT_DOUBLE_EQ(shop.PowerFactor(), 1.0);
    SetMoney(100000);
    shop.Buy(UpgradeKind::StartCrowd);
    shop.Buy(UpgradeKind::StartCrowd);
    shop.Buy(UpgradeKind::Income);
    shop.Buy(UpgradeKind::Power);
    // Two crowd levels at 2 each give 4. The factors start from 1 and add: one income level gives
    // 1 + 0.25, one power level 1 + 0.5.
    EXPECT_EQ(shop.StartCrowdBonus(), 4);
    EXPECT_DOUBLE_EQ(shop.IncomeFactor(), 1.25);
    EXPECT_DOUBLE_EQ(shop.PowerFactor(), 1.5);
    // The restart destroys the shop that the first reference points to, so the checks go on with
    // the new one.
    ShopCore& again = Restart();
    EXPECT_EQ(again.Level(UpgradeKind::StartCrowd), 2);
    EXPECT_EQ(again.Level(UpgradeKind::Income), 1);
    EXPECT_EQ(again.Level(UpgradeKind::Power), 1);
    // Two crowd levels cost 100 + 200, the first income level 100 and the first power level 50,
    // which leaves 99550.
    EXPECT_EQ(Money(), 100000 - 300 - 100 - 50);
}

// ---- Skins ----

TEST_F(ShopTest, SkinsAreBoughtUnlockedByLevelAndChosen) {
    ShopCore& shop = Open();
    // Skins unlock by this preference. At 3 it reaches crown's level but not gold's 5.
    engine::Prefs::SetInt("TotalFinishedScenes", 3);
    // 350 pays for red at 300 and leaves 50, too little for crown at 100 although its level is
    // reached.
    SetMoney(350);
    EXPECT_TRUE(shop.Owns("plain"));
    EXPECT_EQ(shop.Chosen().id, "plain");
    EXPECT_FALSE(shop.Choose("red")) << "not owned";
    EXPECT_FALSE(shop.Owns("gold")) << "level 5 not reached";
    EXPECT_FALSE(shop.BuySkin("gold"));
    // For a skin with both a level and a price, reaching the level only opens the purchase. That
    // is why crown is still not owned at the end.
    EXPECT_TRUE(shop.IsUnlocked("crown"));
    EXPECT_TRUE(shop.BuySkin("red"));
    EXPECT_FALSE(shop.BuySkin("red")) << "owned already";
    EXPECT_FALSE(shop.BuySkin("crown")) << "50 left, the price is 100";
    EXPECT_EQ(Money(), 50);
    EXPECT_TRUE(shop.Choose("red"));
    // A skin with a level and no price becomes owned as soon as the preference moves, with no
    // purchase and no restart.
    engine::Prefs::SetInt("TotalFinishedScenes", 5);
    EXPECT_TRUE(shop.Owns("gold")) << "free once its level is reached";
    ShopCore& again = Restart();
    EXPECT_EQ(again.Chosen().id, "red");
    EXPECT_EQ(again.Chosen().primary, glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(again.Owns("red"));
    EXPECT_FALSE(again.Owns("crown"));
}

// ---- Daily reward ----

struct DayStep {
    // Offsets count from the first 10:00 and not from the previous step. Thirteen and a half hours
    // is 23:30 on the first day, and fourteen and a quarter is 00:15 on the next.
    std::int64_t at;  // ticks after the first day's 10:00
    bool available;
    // On a day with no offer this is the streak day last paid, so a refused day must not move it.
    int streakDay;
    // Compared only when the offer is available; in the other rows it repeats the last amount
    // paid.
    int amount;
};

struct StreakCase {
    const char* name;
    std::vector<DayStep> steps;  // each available offer is claimed
};

class StreakCases : public ShopTest, public testing::WithParamInterface<StreakCase> {};

// In the clock-forward case day 0 pays 10 and day 30 pays 10 as a restarted streak. Days 1 and 29
// lie before the day already paid and give nothing, and day 31 follows day 30 and pays 20, for 40
// in all.
TEST_P(StreakCases, FollowTheCalendar) {
    const std::int64_t start = now;
    Open();
    SetMoney(0);
    int paid = 0;
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        const DayStep& s = GetParam().steps[i];
        now = start + s.at;
        // Restarting at each step makes the streak and the last paid day come from the save file,
        // not from memory.
        ShopCore& shop = Restart();
        const ShopCore::Reward r = shop.DailyOffer();
        EXPECT_EQ(r.available, s.available) << "step " << i;
        EXPECT_EQ(r.streakDay, s.streakDay) << "step " << i;
        if (s.available) {
            EXPECT_EQ(r.amount, s.amount) << "step " << i;
            EXPECT_TRUE(shop.ClaimDaily(false));
            paid += s.amount;
            EXPECT_FALSE(shop.ClaimDaily(false)) << "twice on one day, step " << i;
        } else {
            // Asking for the doubled reward must not get round a missing offer either.
            EXPECT_FALSE(shop.ClaimDaily(true));
        }
        EXPECT_EQ(Money(), paid) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shop, StreakCases,
    testing::Values(StreakCase{"GrowsToSevenAndStays",
                               {{0, true, 1, 10},
                                {kDay, true, 2, 20},
                                {2 * kDay, true, 3, 30},
                                {3 * kDay, true, 4, 40},
                                {4 * kDay, true, 5, 50},
                                {5 * kDay, true, 6, 60},
                                {6 * kDay, true, 7, 70},
                                {7 * kDay, true, 7, 70}}},
                    // 23:59 and the next 00:01 are two calendar days though only minutes apart.
                    StreakCase{"CalendarDaysNotTwentyFourHours",
                               {{13 * kHour + kHour / 2, true, 1, 10},
                                {14 * kHour + kHour / 4, true, 2, 20},
                                {14 * kHour + kHour / 2, false, 2, 20}}},
                    StreakCase{"AMissedDayRestarts",
                               {{0, true, 1, 10}, {kDay, true, 2, 20}, {3 * kDay, true, 1, 10}}},
                    StreakCase{"ClockSetBackPaysNothing",
                               {{0, true, 1, 10},
                                {-kDay, false, 1, 10},
                                {-5 * kDay, false, 1, 10},
                                {kHour, false, 1, 10},
                                {kDay, true, 2, 20}}},
                    // Forward pays once (a missed day: day 1), back to the true date pays nothing until the
                    // clock passes the day already paid.
                    StreakCase{"ClockSetForwardPaysOnce",
                               {{0, true, 1, 10},
                                {30 * kDay, true, 1, 10},
                                {kDay, false, 1, 10},
                                {29 * kDay, false, 1, 10},
                                {31 * kDay, true, 2, 20}}}),
    [](const testing::TestParamInfo<StreakCase>& info) { return std::string(info.param.name); });

TEST_F(ShopTest, TheDoubledDailyRewardPaysTwiceItsAmountOnce) {
    ShopCore& shop = Open();
    SetMoney(5);
    ASSERT_TRUE(shop.DailyOffer().available);
    EXPECT_TRUE(shop.ClaimDaily(true));
    EXPECT_FALSE(shop.ClaimDaily(true));
    EXPECT_FALSE(shop.ClaimDaily(false));
    // The first day's 10 is paid as 20 on top of the 5. Claiming it doubled uses up the day's
    // claim, so the plain claim after it fails as well.
    EXPECT_EQ(Money(), 5 + 20);
}

// ---- Time away ----

struct AwayCase {
    const char* name;
    std::int64_t away;  // ticks the clock moves while the game is closed
    int amount;         // offered after the restart (0: nothing)
};

class AwayCases : public ShopTest, public testing::WithParamInterface<AwayCase> {};

// At 100 an hour, two hours give 200. A year is cut to eight hours and gives 800, a single minute
// is under the three-minute minimum, and a clock set back gives nothing.
TEST_P(AwayCases, ColdStartPaysTheTimeAwayCapped) {
    // This first run leaves the time that the restart measures from.
    Open();
    SetMoney(0);
    now += GetParam().away;
    ShopCore& shop = Restart();
    const ShopCore::Reward r = shop.AwayOffer();
    EXPECT_EQ(r.amount, GetParam().amount);
    EXPECT_EQ(r.available, GetParam().amount > 0);
    EXPECT_EQ(shop.ClaimAway(false), GetParam().amount > 0);
    EXPECT_FALSE(shop.ClaimAway(false)) << "paid once";
    EXPECT_EQ(Money(), GetParam().amount);
}

INSTANTIATE_TEST_SUITE_P(Shop, AwayCases,
                         testing::Values(AwayCase{"TwoHours", 2 * kHour, 200},
                                         AwayCase{"ClockForwardAYearPaysTheCap", 365 * kDay, 800},
                                         AwayCase{"ClockBackPaysNothing", -3 * kHour, 0},
                                         AwayCase{"AMinuteIsTooShort", kHour / 60, 0}),
                         [](const testing::TestParamInfo<AwayCase>& info) {
                             return std::string(info.param.name);
                         });

// The clock runs from 10:00 to 11:00 and that hour is paid. It goes back to 9:00 and forward to
// 11:00, which was already covered, and only the move to 12:00 earns again. Measuring from the
// set-back time would pay 200 for hours that never passed.
TEST_F(ShopTest, TimeOncePaidIsNeverPaidAgainWhateverTheClockDoes) {
    ShopCore& shop = Open();
    SetMoney(0);
    // Suspended for an hour while running: the detector's next tick credits it.
    now += kHour;
    // The hour comes from the clock alone; the tick's own argument is just one frame.
    shop.Tick(0.016f);
    EXPECT_EQ(shop.AwayOffer().amount, 100);
    EXPECT_TRUE(shop.ClaimAway(true));
    EXPECT_EQ(Money(), 200) << "doubled";
    // Set back two hours, then forward again to where it was: nothing new has passed.
    now -= 2 * kHour;
    shop.Tick(0.016f);
    now += 2 * kHour;
    shop.Tick(0.016f);
    EXPECT_FALSE(shop.AwayOffer().available);
    // And an hour more that is real.
    now += kHour;
    // From here the test goes through core, because shop refers to the instance the restart
    // destroys.
    Restart();
    EXPECT_EQ(core->AwayOffer().amount, 100);
}

TEST_F(ShopTest, IncomeRaisesTheMoneyForTimeAway) {
    ShopCore& shop = Open();
    // Exactly the first income level's price, so the purchase succeeds and leaves 0.
    SetMoney(100);
    ASSERT_TRUE(shop.Buy(UpgradeKind::Income));
    now += 2 * kHour;
    // Two hours at 100 are 200, times the income factor 1.25 is 250.
    EXPECT_EQ(Restart().AwayOffer().amount, 250);
}

// ---- The journal ----

struct SettleCase {
    const char* name;
    const char* journal;  // as a crash left it
    int money;            // as a crash left it
    int moneyAfter;
    int startCrowdLevel;
};

class SettleCases : public ShopTest, public testing::WithParamInterface<SettleCase> {};

TEST_P(SettleCases, TheNextStartFinishesWhatACrashCutOff) {
    // The journal is planted before any shop is open, since opening one is what settles it.
    engine::Prefs::SetString(ShopCore::JournalPrefsKey, GetParam().journal);
    SetMoney(GetParam().money);
    ShopCore& shop = Restart();
    EXPECT_EQ(Money(), GetParam().moneyAfter);
    // The save file starts empty here, so a level above 0 can only have come from the journal.
    EXPECT_EQ(shop.Level(UpgradeKind::StartCrowd), GetParam().startCrowdLevel);
    // Settled once only: another start changes nothing.
    Restart();
    EXPECT_EQ(Money(), GetParam().moneyAfter);
    EXPECT_EQ(core->Level(UpgradeKind::StartCrowd), GetParam().startCrowdLevel);
    EXPECT_EQ(core->PendingJournal(), 0u) << "the entry goes once the file holds its item";
}

INSTANTIATE_TEST_SUITE_P(
    Shop, SettleCases,
    testing::Values(SettleCase{"IntentOnly", "1|U|0:1|-100|500|0;", 500, 400, 1},
                    SettleCase{"MoneyTakenNotMarked", "1|U|0:1|-100|500|0;", 400, 400, 1},
                    SettleCase{"PaidNotRecorded", "1|U|0:1|-100|500|1;", 400, 400, 1},
                    SettleCase{"TwoEntries", "1|U|0:1|-100|500|1;2|U|0:2|-200|400|0;", 400, 200, 2},
                    SettleCase{"DamagedEntryIsLeftOut", "x|U|0:1|-100;", 500, 500, 0},
                    SettleCase{"AmountsPastAnyMoneyAreLeftOut",
                               "1|U|0:1|-9223372036854775807|9000000000000000000|0;", 500, 500, 0}),
    [](const testing::TestParamInfo<SettleCase>& info) { return std::string(info.param.name); });

TEST_F(ShopTest, APurchaseStaysInTheJournalUntilTheSaveFileHoldsIt) {
    ShopCore& shop = Open();
    SetMoney(100);
    ASSERT_TRUE(shop.Buy(UpgradeKind::StartCrowd));
    // The item is recorded in memory; the file follows within a poll of the writer.
    EXPECT_EQ(shop.PendingJournal(), 1u);
    EXPECT_TRUE(engine::Prefs::HasKey(ShopCore::JournalPrefsKey));
    // The write has to come before the confirmation: an entry may go only once the file holds its
    // item, otherwise a crash in between would lose a paid purchase.
    core->Flush();
    core->ConfirmJournal();
    EXPECT_EQ(core->PendingJournal(), 0u);
    // With no entries left the key itself is removed, not stored as an empty text.
    EXPECT_FALSE(engine::Prefs::HasKey(ShopCore::JournalPrefsKey));
}

TEST_F(ShopTest, ADamagedJournalMarkInTheSaveFileDoesNotHideLaterPurchases) {
    // With a mark this high, later entries could pass for ones the file already holds. The
    // purchase below must still be there after a restart, with its 100 spent.
    Open().Store().SaveLong(ShopCore::Ids::Applied, std::int64_t{1} << 62);
    SetMoney(100);
    ShopCore& shop = Restart();
    ASSERT_TRUE(shop.Buy(UpgradeKind::StartCrowd));
    EXPECT_EQ(Restart().Level(UpgradeKind::StartCrowd), 1);
    EXPECT_EQ(Money(), 0);
}

// ---- Bad data ----

struct BadDataCase {
    const char* name;
    const char* json;
    const char* logged;  // a part of the problem's line
};

// Only the parser runs here, so these cases need no shop, preferences or clock.
class BadDataCases : public testing::TestWithParam<BadDataCase> {};

TEST_P(BadDataCases, GiveALineAndASaneValue) {
    std::vector<std::string> problems;
    const Economy e = Economy::FromJson(nlohmann::json::parse(GetParam().json), "economy.json", problems);
    ASSERT_FALSE(problems.empty());
    bool found = false;
    // One bad value may give more than one line, so the expected text may be in any of them.
    for (const std::string& p : problems)
        found = found || p.find(GetParam().logged) != std::string::npos;
    EXPECT_TRUE(found) << problems.front();
    // Holds even for data that is not an object, so the shop has a skin to fall back on.
    EXPECT_FALSE(e.skins.empty());
    // A negative price must not get through, because NextPrice uses -1 to say that no level is
    // left.
    for (const UpgradeDef& u : e.upgrades)
        for (int p : u.prices)
            EXPECT_GE(p, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Shop, BadDataCases,
    testing::Values(
        BadDataCase{"NegativeUpgradePrice", R"({"upgrades":{"power":{"prices":[50,-5,70]}}})",
                    "upgrades.power.prices[1]: price -5"},
        BadDataCase{"NegativeSkinPrice", R"({"skins":[{"id":"a"},{"id":"b","price":-1}]})", "skins[1].price"},
        BadDataCase{"NegativeDaily", R"({"daily":[10,-20]})", "daily[1]"},
        BadDataCase{"DuplicateSkin", R"({"skins":[{"id":"a"},{"id":"a"}]})", "a second skin"},
        BadDataCase{"SkinWithoutId", R"({"skins":[{"name":"x"}]})", "needs an id"},
        BadDataCase{"BadColour", R"({"skins":[{"id":"a","primary":[2,0,0]}]})", "RGBA"},
        BadDataCase{"LevelsPastTheList", R"({"upgrades":{"income":{"maxLevel":5,"prices":[1,2]}}})",
                    "2 prices for 5 levels"},
        BadDataCase{"NotAnObject", R"([1,2])", "not a JSON object"}),
    [](const testing::TestParamInfo<BadDataCase>& info) { return std::string(info.param.name); });

TEST_F(ShopTest, ANegativePriceKeepsTheLastGoodOne) {
    std::vector<std::string> problems;
    const Economy e = Economy::FromJson(
        nlohmann::json::parse(R"({"upgrades":{"power":{"prices":[50,-5,70]}}})"), "economy.json", problems);
    // The bad second price takes the value before it. The list keeps its length, so the third
    // level still costs 70.
    EXPECT_EQ(e.Upgrade(UpgradeKind::Power).prices, (std::vector<int>{50, 50, 70}));
}

TEST_F(ShopTest, AStoredLevelPastTheTopIsLoggedAndHeldAtTheTop) {
    // The id is LevelBase plus the enum's number, so reordering UpgradeKind would hand saved
    // levels to other upgrades.
    Open().Store().SaveInt(ShopCore::Ids::LevelBase + static_cast<int>(UpgradeKind::Power), 99);
    engine::LogCapture log;
    EXPECT_EQ(core->Level(UpgradeKind::Power), 2);
    EXPECT_EQ(core->NextPrice(UpgradeKind::Power), -1);
    // Held at level 2 the factor is 1 + 2 * 0.5 = 2; the stored 99 would give 50.5.
    EXPECT_DOUBLE_EQ(core->PowerFactor(), 2.0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "power level 99 is outside 0..2"));
}

TEST_F(ShopTest, AnUnknownSkinIsLoggedAndTheDefaultShown) {
    ShopCore& shop = Open();
    shop.Store().SaveString(ShopCore::Ids::ChosenSkin, "gone");
    // The capture starts before the first lookup, because reading the bad choice is what logs it.
    engine::LogCapture log;
    EXPECT_EQ(shop.Chosen().id, "plain");
    EXPECT_FALSE(shop.BuySkin("nope"));
    EXPECT_FALSE(shop.Owns("nope"));
    // An unknown skin in the save is an error, while an unknown id passed by a caller is only a
    // warning.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"gone\" is not in the data"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no skin \"nope\""));
}

TEST_F(ShopTest, AMissingDataFileLeavesNothingToBuy) {
    engine::LogCapture log;
    const Economy e = Economy::Load(testsupport::TempDir("shop-nofile") + "/economy.json");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "cannot read"));
    // One skin remains so that there is something to show, and a top level of 0 means no upgrade
    // can be bought.
    ASSERT_EQ(e.skins.size(), 1u);
    for (const UpgradeDef& u : e.upgrades)
        EXPECT_EQ(u.maxLevel, 0);
}

TEST_F(ShopTest, TheShippedDataReadsWithoutAProblem) {
    engine::LogCapture log;
    const Economy e = Economy::Load(testsupport::SourcePath("assets/economy.json"));
    // Load hands out no list of problems, so the error log is where they show.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << "a problem in assets/economy.json";
    EXPECT_GE(e.skins.size(), 8u);
    EXPECT_EQ(e.dailyRewards.size(), 7u);
    for (const UpgradeDef& u : e.upgrades) {
        EXPECT_GT(u.maxLevel, 0);
        // Each price is compared with the one before it, so the loop starts at the second. Equal
        // neighbours fail as well.
        for (std::size_t i = 1; i < u.prices.size(); ++i)
            EXPECT_GT(u.prices[i], u.prices[i - 1]) << "prices rise";
    }
}

TEST_F(ShopTest, ADamagedStreakIsHeldAtTheLastDay) {
    Open();
    SetMoney(0);
    // A claim today makes tomorrow's offer continue the streak, so the damaged number is the one
    // that gets used.
    ASSERT_TRUE(core->ClaimDaily(false));
    // Adding one day to the largest int would overflow; the streak has to stop at day 7 and its
    // 70.
    core->Store().SaveInt(ShopCore::Ids::Streak, std::numeric_limits<int>::max());
    now += kDay;
    const ShopCore::Reward r = Restart().DailyOffer();
    EXPECT_TRUE(r.available);
    EXPECT_EQ(r.streakDay, 7);
    EXPECT_EQ(r.amount, 70);
}

// A damaged or missing save file restarts the streak and never touches the money.
TEST_F(ShopTest, ADamagedSaveFileRestartsTheStreakAndKeepsTheMoney) {
    ShopCore& shop = Open();
    SetMoney(1000);
    ASSERT_TRUE(shop.ClaimDaily(false));
    now += kDay;
    // Shows that the intact file continues the streak, so day 1 further down comes from the
    // damage.
    ASSERT_EQ(Restart().DailyOffer().streakDay, 2);
    for (const std::vector<std::uint8_t>& bytes :
         {std::vector<std::uint8_t>{0xff, 0xff, 0x01}, std::vector<std::uint8_t>(300, 0xab),
          std::vector<std::uint8_t>{}}) {
        // The shop is closed before the bytes are replaced, as its closing write would otherwise
        // put good data back over them.
        core.reset();
        file->files["shop.sav"] = bytes;
        engine::Prefs::Reload();
        ShopCore& again = Open();
        // 1000 plus the first day's 10. The money is kept in the preferences, out of reach of the
        // damaged file.
        EXPECT_EQ(Money(), 1010);
        const ShopCore::Reward r = again.DailyOffer();
        EXPECT_EQ(r.streakDay, 1);
    }
}

}  // namespace

// ---- On the system object, with the ad gate ----

namespace {

// Runs the shop as a component beside the real money and ad services, on the data under assets.
// Amounts are therefore read from the shop and not written into the tests.
class ShopOnSystemTest : public testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Prefs::SetDirectory(testsupport::TempDir("shop-system"));
        ShopSystem::SetClock([this] { return TimeService::FromTicks(now); });
        using namespace std::chrono;
        // The time is set before the shop component is added, so the component never sees a clock
        // at zero.
        now = TimeService::ToTicks(local_days{year{2027} / January / 4} + hours{10});
        engine::GameObject* system = engine::GameObject::Create("System");
        money = system->AddComponent<MoneySystem>();
        shop = system->AddComponent<ShopSystem>();
        ads = system->AddComponent<AdsSystem>();
    }
    void TearDown() override {
        // The run and the clock are static and would carry over into the next test. The clock also
        // captures this fixture, so it must be cleared before the fixture is destroyed.
        ShopSystem::CloseRun();
        ShopSystem::SetClock(nullptr);
    }
    std::int64_t now = 0;
    engine::World world{engine::WorldSettings{testsupport::SourcePath("assets"), 1}};
    MoneySystem* money = nullptr;
    ShopSystem* shop = nullptr;
    AdsSystem* ads = nullptr;
};

TEST_F(ShopOnSystemTest, AWatchedAdDoublesTheDailyRewardOnce) {
    ASSERT_TRUE(shop->DailyOffer().available);
    // Read before claiming, while the offer still stands.
    const int amount = shop->DailyOffer().amount;
    ASSERT_GT(amount, 0);
    // The callbacks write to this by reference and it is checked right after the loop, so the test
    // relies on ShowAds finishing its callback before it returns.
    int claims = 0;
    for (int i = 0; i < 2; ++i)
        ads->ShowAds([&](bool completed) {
            if (completed && shop->ClaimDaily(true))
                ++claims;
        });
    EXPECT_EQ(claims, 1);
    // The scene's money service sees the change at once: the HUD reads it.
    EXPECT_EQ(money->PlayerMoney(), 2 * amount);
    EXPECT_EQ(engine::Prefs::GetInt("PlayerMoney", 0), 2 * amount);
}

TEST_F(ShopOnSystemTest, TheWinPanelsDoublePaysTheLastPayoutOnce) {
    money->Add(50);
    EXPECT_FALSE(shop->DoubleLastPayout()) << "no win yet";
    // Reporting the payout only records it. The balance ends at 50 + 120 = 170, and the 120 comes
    // from the doubling alone.
    shop->OnLevelPaid(120);
    EXPECT_EQ(shop->LastPayout(), 120);
    EXPECT_TRUE(shop->DoubleLastPayout());
    EXPECT_FALSE(shop->DoubleLastPayout());
    EXPECT_EQ(money->PlayerMoney(), 50 + 120);
}

TEST_F(ShopOnSystemTest, APurchaseSpendsThroughTheScenesMoney) {
    money->Add(100000);
    // Taken before the purchase, since NextPrice moves on to the following level afterwards.
    const int price = shop->NextPrice(UpgradeKind::Income);
    ASSERT_GT(price, 0);
    ASSERT_TRUE(shop->Buy(UpgradeKind::Income));
    EXPECT_EQ(money->PlayerMoney(), 100000 - price);
    EXPECT_EQ(shop->Level(UpgradeKind::Income), 1);
}

}  // namespace
