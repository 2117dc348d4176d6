// The player's money on the preference store.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "game/services/MoneySystem.h"
#include "support/TestSupport.h"

namespace {

// The ends of the int range, used for the cases whose exact result does not fit in an int.
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// Every test has its own preference folder, so it starts with no stored money. A test that wants a
// balance writes it to the store before it calls Make, and afterwards checks both what the service
// says and what the store holds.
class MoneyTest : public testing::Test {
  protected:
    void SetUp() override { engine::Prefs::SetDirectory(testsupport::TempDir("money")); }
    MoneySystem* Make() { return engine::GameObject::Create("System")->AddComponent<MoneySystem>(); }
    engine::World world;
};

enum class Op { Add, Decrement, IsPurchasable };

// One call and its full outcome. For example {10, Decrement, 11, false, 10, 10} starts with 10,
// tries to spend 11, is refused and leaves both the service and the store at 10.
struct MoneyCase {
    std::optional<int> stored;  // nullopt: a fresh install
    Op op;
    int amount;
    bool result;
    int money;  // PlayerMoney afterwards
    // nullopt means the key must be absent, which is not the same as a stored 0.
    std::optional<int> storedAfter;
};

// Joins the fixture's SetUp and Make with the case table, so each case runs in a folder of its
// own.
class MoneyCases : public MoneyTest, public testing::WithParamInterface<MoneyCase> {};

TEST_P(MoneyCases, Apply) {
    const MoneyCase& c = GetParam();
    // Written before the service is made, and skipped for a fresh install so that the key stays
    // absent.
    if (c.stored)
        engine::Prefs::SetInt(MoneySystem::PlayerMoneyPrefsId, *c.stored);
    MoneySystem* money = Make();
    // Echo is off just around the call, since the overflow cases log a warning. No check stands
    // between here and the line that restores it, so a failure cannot leave it off.
    engine::Log::SetEcho(false);
    bool result = false;
    switch (c.op) {
        case Op::Add:
            result = money->Add(c.amount);
            break;
        case Op::Decrement:
            result = money->Decrement(c.amount);
            break;
        case Op::IsPurchasable:
            result = money->IsPurchasable(c.amount);
            break;
    }
    engine::Log::SetEcho(true);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(money->PlayerMoney(), c.money);
    if (c.storedAfter) {
        // The key is required first, so the -1 default below can never pass for a stored amount.
        ASSERT_TRUE(engine::Prefs::HasKey(MoneySystem::PlayerMoneyPrefsId));
        EXPECT_EQ(engine::Prefs::GetInt(MoneySystem::PlayerMoneyPrefsId, -1), *c.storedAfter);
    } else {
        EXPECT_FALSE(engine::Prefs::HasKey(MoneySystem::PlayerMoneyPrefsId));
    }
}

// A spend is allowed when the money is at least the amount, also for negative numbers: -5 against
// -1 is refused, kMin against kMin passes and leaves 0. Writes are held between 0 and kMax: -5 + 3
// = -2 is stored as 0, and 0 - kMin = 2147483648, one above kMax, is stored as 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoneyCases,
    testing::Values(
        // A fresh install has nothing, and a refused call writes nothing.
        MoneyCase{std::nullopt, Op::IsPurchasable, 0, true, 0, std::nullopt},
        MoneyCase{std::nullopt, Op::Add, 0, false, 0, std::nullopt},
        MoneyCase{std::nullopt, Op::Add, 7, true, 7, 7}, MoneyCase{10, Op::Add, 5, true, 15, 15},
        MoneyCase{10, Op::Add, 0, false, 10, 10}, MoneyCase{10, Op::Add, -3, false, 10, 10},
        MoneyCase{10, Op::Decrement, 10, true, 0, 0}, MoneyCase{10, Op::Decrement, 11, false, 10, 10},
        MoneyCase{10, Op::IsPurchasable, 10, true, 10, 10},
        MoneyCase{10, Op::IsPurchasable, 11, false, 10, 10},
        // A negative spend is not refused: the money grows.
        MoneyCase{10, Op::Decrement, -4, true, 14, 14},
        // A stored negative value is read as it is; the next write stores 0 or more.
        MoneyCase{-5, Op::IsPurchasable, -5, true, -5, -5}, MoneyCase{-5, Op::Add, 3, true, 0, 0},
        MoneyCase{-5, Op::Add, 8, true, 3, 3}, MoneyCase{-5, Op::Decrement, -1, false, -5, -5},
        // Sums beyond the 32-bit range are held at its largest amount.
        MoneyCase{kMax - 1, Op::Add, 5, true, kMax, kMax}, MoneyCase{kMax, Op::Add, kMax, true, kMax, kMax},
        MoneyCase{0, Op::Decrement, kMin, true, kMax, kMax},
        MoneyCase{kMin, Op::Decrement, kMin, true, 0, 0}));

TEST_F(MoneyTest, OverflowIsReportedAsAWarning) {
    engine::Prefs::SetInt(MoneySystem::PlayerMoneyPrefsId, kMax);
    MoneySystem* money = Make();
    engine::Log::SetEcho(false);
    // Opened after the service is made, so a warning found here comes from Add. The overflowing
    // Add still returns true.
    engine::LogCapture cap;
    EXPECT_TRUE(money->Add(1));
    engine::Log::SetEcho(true);
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Warning, "MoneySystem"));
}

// No step here saves explicitly, so Add and Decrement must store their own results: 40 - 15 = 25.
// The first service is still alive when the second is made, and the store is all they share.
TEST_F(MoneyTest, MoneyCarriesToTheNextSceneAndRun) {
    MoneySystem* first = Make();
    EXPECT_TRUE(first->Add(40));
    EXPECT_TRUE(first->Decrement(15));
    // Another scene's service reads what this one wrote.
    EXPECT_EQ(Make()->PlayerMoney(), 25);
    engine::Prefs::Reload();  // as a new run would
    EXPECT_EQ(Make()->PlayerMoney(), 25);
}

TEST_F(MoneyTest, RegisteredForScenesWithItsCallableOperations) {
    MoneySystem* money = Make();
    // The operation is found by its name as text, so renaming it without its registration shows up
    // here and not at compile time.
    EXPECT_TRUE(money->Invoke("Add", 12));
    EXPECT_EQ(money->PlayerMoney(), 12);
    EXPECT_TRUE(money->Invoke("Decrement", 2));
    EXPECT_EQ(money->PlayerMoney(), 10);
}

}  // namespace
