// A shop killed at random moments while it buys and takes its daily reward: after the next start's
// settling, the money must always equal the start money less the price of what is owned plus the
// daily reward at most once, and every purchase or reward that was reported done must be there. The
// kills land at random points; the verdict does not depend on where.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "game/save/PlatformReadFileInterface.h"
#include "game/save/SavableThread.h"
#include "game/services/Economy.h"
#include "game/services/ShopCore.h"
#include "support/TestSupport.h"

namespace {

constexpr int kStartMoney = 1'000'000;
constexpr int kSkins = 12;
constexpr int kSkinPrice = 7;
// Every child runs on the same day: the daily reward may be paid once in all. It is far larger
// than all the time away together, so that the two can be told apart in the money.
constexpr int kDaily = 10'000'000;
// Each child starts ten minutes after the one before (a kill is a quit), so each finds ten minutes
// away to claim: at most 100 a child in all, whatever the kills did.
constexpr int kAwayPerHour = 600;
constexpr std::int64_t kRoundTicks = 600 * TimeService::TicksPerSecond;
// Distinct prices per kind, so that a level counted under the wrong kind shows in the sum.
constexpr int kPrice[UpgradeKindCount] = {1, 2, 3};

Economy KillEconomy() {
    nlohmann::json data;
    for (int k = 0; k < UpgradeKindCount; ++k)
        data["upgrades"][UpgradeKindName(static_cast<UpgradeKind>(k))] = {
            {"maxLevel", 100}, {"perLevel", k == 1 ? 0 : 1}, {"price", {{"base", kPrice[k]}, {"growth", 1}}}};
    data["daily"] = {kDaily};
    data["away"] = {{"perHour", kAwayPerHour}, {"capHours", 8}, {"minMinutes", 3}};
    data["skins"].push_back({{"id", "plain"}});
    for (int i = 0; i < kSkins; ++i)
        data["skins"].push_back({{"id", "s" + std::to_string(i)}, {"price", kSkinPrice}});
    std::vector<std::string> problems;
    return Economy::FromJson(data, "kill", problems);
}

struct State {
    int money = 0;
    int levels[UpgradeKindCount] = {0, 0, 0};
    int skins = 0;
    int Spent() const {
        int s = skins * kSkinPrice;
        for (int k = 0; k < UpgradeKindCount; ++k)
            s += levels[k] * kPrice[k];
        return s;
    }
    int Items() const { return levels[0] + levels[1] + levels[2] + skins; }
};

void Send(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            ::_exit(3);
        done += static_cast<std::size_t>(n);
    }
}

// The child: opens the shop (which settles what the last child left), reports what it finds, then
// buys as fast as it can, one byte on the pipe after each purchase returns, until it is killed.
[[noreturn]] void RunShop(const std::string& dir, int out, int round) {
    engine::Log::SetEcho(false);
    engine::Prefs::SetDirectory(dir);
    const std::int64_t fixed = round * kRoundTicks;
    ShopCore shop(KillEconomy(), dir + "/shop.sav", std::make_shared<PlatformReadFileInterface>(),
                  [&] { return TimeService::FromTicks(fixed); });
    State s;
    s.money = engine::Prefs::GetInt("PlayerMoney", 0);
    for (int k = 0; k < UpgradeKindCount; ++k)
        s.levels[k] = shop.Level(static_cast<UpgradeKind>(k));
    for (int i = 0; i < kSkins; ++i)
        s.skins += shop.Owns("s" + std::to_string(i)) ? 1 : 0;
    Send(out, fmt::format("{} {} {} {} {}\n", s.money, s.levels[0], s.levels[1], s.levels[2], s.skins));
    if (shop.ClaimDaily(false))
        Send(out, "C");
    shop.Tick(0);  // the detector's first tick finds the time since the last child
    const int away = shop.AwayOffer().amount;
    if (shop.ClaimAway(false))
        Send(out, fmt::format("A{:06d}", away));
    // Every other child lives until its start time (the next child's quit time) is in the save file
    // on disk, and says so: otherwise, where every kill lands within the save writer's first poll
    // (a slow machine), no child would ever find time away to claim. The odd rounds are still killed
    // anywhere, right after a claim included.
    if (round % 2 == 0) {
        PlatformReadFileInterface file;
        for (;;) {
            DataSource onDisk;
            SavableThread::Parse(file.ReadBytes(dir + "/shop.sav"), onDisk);
            bool stored = false;
            for (std::size_t i = 0; i < onDisk.LongIds.size() && i < onDisk.Longs.size(); ++i)
                stored = stored || (onDisk.LongIds[i] == ShopCore::Ids::LastSeen &&
                                    onDisk.Longs[i] == TimeService::ToTicks(TimeService::FromTicks(fixed)));
            if (stored)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Send(out, "S");
    }
    for (int n = 0;; ++n) {
        bool bought = false;
        if (n % 4 == 3) {
            for (int i = 0; i < kSkins && !bought; ++i)
                bought = shop.BuySkin("s" + std::to_string(i));
        }
        for (int k = 0; k < UpgradeKindCount && !bought; ++k)
            bought = shop.Buy(static_cast<UpgradeKind>((n + k) % UpgradeKindCount));
        if (!bought) {
            Send(out, "D");  // everything is bought
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        Send(out, "B");
        shop.Tick(0.016f);  // drops the entries the file already holds
    }
}

// The six digits after an 'A': the amount a child reported as paid; 0 if the child died mid-way.
int ReadAmount(FILE* in) {
    char digits[7] = {};
    return std::fread(digits, 1, 6, in) == 6 ? std::atoi(digits) : 0;
}

TEST(ShopKill, MoneyAndItemsStayTogetherThroughKillsAtAnyMoment) {
    const std::string dir = testsupport::TempDir("shop-kill");
    // The start money, written as the preference file (this process must not hold that folder).
    ASSERT_TRUE(engine::WriteFileAtomically(dir + "/prefs.json",
                                            engine::WritePrefsText({{"PlayerMoney", kStartMoney}})));
    std::mt19937 random(20270104);
    std::uniform_int_distribution<int> purchases(0, 4), delayUs(0, 3000);
    int confirmed = 0;      // purchases reported as done by a child: each must survive its kill
    bool claimed = false;   // the daily reward was reported as paid
    int awayConfirmed = 0;  // time-away money reported as paid
    int rounds = 0;
    bool finished = false;
    for (; rounds < 40 && !finished; ++rounds) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            RunShop(dir, pipeFds[1], rounds);
        }
        ::close(pipeFds[1]);
        FILE* in = ::fdopen(pipeFds[0], "r");
        ASSERT_NE(in, nullptr);
        State s;
        ASSERT_EQ(
            std::fscanf(in, "%d %d %d %d %d\n", &s.money, &s.levels[0], &s.levels[1], &s.levels[2], &s.skins),
            5)
            << "round " << rounds << ": the shop did not start";
        const int reward = s.money + s.Spent() - kStartMoney;
        const int daily = reward / kDaily, awayPaid = reward % kDaily;
        EXPECT_TRUE(reward >= 0 && daily <= 1)
            << "round " << rounds << ": money " << s.money << ", items worth " << s.Spent();
        EXPECT_TRUE(!claimed || daily == 1) << "round " << rounds << ": the reward reported paid was lost";
        EXPECT_GE(awayPaid, awayConfirmed) << "round " << rounds << ": time away reported paid was lost";
        EXPECT_LE(awayPaid, rounds * kAwayPerHour / 6) << "round " << rounds << ": time away paid twice";
        EXPECT_GE(s.Items(), confirmed) << "round " << rounds << ": a purchase reported done was lost";
        confirmed = s.Items();
        // An even round's child first says its quit time is on disk (claims come before that).
        for (int c = 0; rounds % 2 == 0 && c != 'S';) {
            c = std::fgetc(in);
            ASSERT_NE(c, EOF) << "round " << rounds << ": the shop died before its quit time was stored";
            claimed = claimed || c == 'C';
            if (c == 'A')
                awayConfirmed += ReadAmount(in);
        }
        // Let it buy a few, then kill it somewhere inside the next one.
        const int wait = purchases(random);
        for (int i = 0; i < wait; ++i) {
            const int c = std::fgetc(in);
            ASSERT_NE(c, EOF) << "the shop died on its own";
            if (c == 'D') {
                finished = true;
                break;
            }
            if (c == 'C' || c == 'A') {
                claimed = claimed || c == 'C';
                if (c == 'A')
                    awayConfirmed += ReadAmount(in);
                --i;  // not a purchase
                continue;
            }
            ++confirmed;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the shop ended on its own";
        // Purchases reported after the ones waited for count too.
        for (int c; (c = std::fgetc(in)) != EOF;) {
            confirmed += c == 'B' ? 1 : 0;
            claimed = claimed || c == 'C';
            if (c == 'A')
                awayConfirmed += ReadAmount(in);
        }
        std::fclose(in);
    }
    EXPECT_GT(confirmed, 0) << "no purchase was ever made";
    // A last start settles the last kill.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        RunShop(dir, pipeFds[1], rounds + 1);
    }
    ::close(pipeFds[1]);
    FILE* in = ::fdopen(pipeFds[0], "r");
    State s;
    ASSERT_EQ(
        std::fscanf(in, "%d %d %d %d %d\n", &s.money, &s.levels[0], &s.levels[1], &s.levels[2], &s.skins), 5);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::fclose(in);
    // The seed's waits include rounds that outlive the claim, which each child makes first.
    EXPECT_TRUE(claimed) << "the daily reward was never paid";
    const int awayPaid = s.money + s.Spent() - kStartMoney - kDaily;
    EXPECT_GE(awayPaid, awayConfirmed);
    EXPECT_GT(awayConfirmed, 0) << "no time away was ever paid";
    EXPECT_LE(awayPaid, (rounds + 1) * kAwayPerHour / 6);
    EXPECT_GE(s.Items(), confirmed);
}

}  // namespace
