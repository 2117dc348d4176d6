// The shop's upgrades in play, on level 1 played to its end by the steering bot: the start crowd is
// larger by the bonus, the win pays the points times the income factor, and the merged fighter's
// blow takes the power factor off the boss. With no upgrades all three are as without the shop.
#include <gtest/gtest.h>

#include <array>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "game/crowd/PlayerController.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/framework/MonoDI.h"
#include "game/services/ShopSystem.h"
#include "game/sim/AutoPilot.h"
#include "game/track/Mutant.h"
#include "support/TestSupport.h"

namespace {

// What one played run leaves behind, copied out because the world is gone by the time the test
// compares two runs. Points of -1 mean that no finish signal came before the time limit, and 0
// means a lost level.
struct Played {
    int crowdAtStart = 0;
    int points = -1;
    int money = 0;
    float firstBlow = 0;  ///< the boss's health taken by the first blow
    int bonus = 0;
    double income = 0, power = 0;
};

// Keeps the first finish signal only. While points is below zero the level is still running, which
// is also what the play loop tests, so a loss is stored as 0 and ends the loop just as a win does.
struct FinishListener {
    int points = -1;
    void OnFinish(const FinishLevelHandler::FinishSignal& s) {
        if (points < 0)
            points = s.IsWin ? s.AmountOfPoints : 0;
    }
};

Played PlayLevel1(const std::array<int, 3>& levels) {
    Played out;
    engine::Log::SetEcho(false);
    engine::Input::Reset();
    engine::Screen::SetSize(1080, 1920);
    engine::Prefs::SetDirectory(testsupport::TempDir("shop-play"));
    {
        engine::World world(engine::WorldSettings{testsupport::SourcePath("assets"), 5});
        EXPECT_TRUE(world.LoadSceneList());
        ShopCore& shop = ShopSystem::Core();
        // The levels are written straight to the store, entry k under LevelBase + k, so {2, 3, 4}
        // puts 3 under LevelBase + 1. This comes before the scene is loaded, as the start crowd is
        // counted after its first tick.
        for (int k = 0; k < UpgradeKindCount; ++k)
            shop.Store().SaveInt(static_cast<std::uint16_t>(ShopCore::Ids::LevelBase + k),
                                 levels[static_cast<std::size_t>(k)]);
        out.bonus = shop.StartCrowdBonus();
        out.income = shop.IncomeFactor();
        out.power = shop.PowerFactor();
        auto bot = AutoPilot::Install();
        EXPECT_TRUE(world.LoadSceneNow(world.SceneList()[1], 1));
        PlayerController* pc = world.FindObjectOfType<PlayerController>();
        EXPECT_NE(pc, nullptr);
        FinishListener listener;
        MonoDI::Instance()->GetSignalBus().Sub(&listener, &FinishListener::OnFinish);
        world.Tick(1.0f / 60.0f);
        out.crowdAtStart = pc ? pc->GetCountUnits() : 0;
        const int moneyBefore = engine::Prefs::GetInt("PlayerMoney", 0);
        float lastHealth = -1;
        // At most 9000 frames, 150 s of play. If the bot never finishes, points stays -1 and the
        // test's check for a win fails instead of hanging.
        for (int frame = 0; frame < 60 * 150 && listener.points < 0; ++frame) {
            world.Tick(1.0f / 60.0f);
            if (const Mutant* boss = world.FindObjectOfType<Mutant>(); boss && out.firstBlow == 0) {
                // The first sight of the boss only records its health, since lastHealth is still
                // -1. After that a drop from 100 to 80 between two frames gives a blow of 20, and
                // two hits within one tick would count as one.
                if (lastHealth >= 0 && boss->GetHealth() < lastHealth)
                    out.firstBlow = lastHealth - boss->GetHealth();
                lastHealth = boss->GetHealth();
            }
        }
        for (int frame = 0; frame < 60 * 3; ++frame)  // the payout lands 2 s after the end
            world.Tick(1.0f / 60.0f);
        out.points = listener.points;
        // A difference, so money already saved in the preferences does not count as payout.
        out.money = engine::Prefs::GetInt("PlayerMoney", 0) - moneyBefore;
        engine::Input::SetSource(nullptr);
        world.NewScene();
    }
    ShopSystem::CloseRun();
    engine::Input::Reset();
    engine::Log::SetEcho(true);
    return out;
}

TEST(ShopEffects, UpgradesChangeTheStartCrowdThePayoutAndTheBlowAndNothingAtLevelZero) {
    const Played plain = PlayLevel1({0, 0, 0});
    ASSERT_GT(plain.points, 0) << "the bot should win level 1";
    EXPECT_EQ(plain.bonus, 0);
    EXPECT_EQ(plain.money, plain.points) << "no income upgrade: the points, unchanged";
    EXPECT_GT(plain.firstBlow, 0);

    const Played up = PlayLevel1({2, 3, 4});
    ASSERT_GT(up.bonus, 0);
    EXPECT_EQ(up.crowdAtStart, plain.crowdAtStart + up.bonus);
    ASSERT_GT(up.points, 0);
    EXPECT_GT(up.income, 1.0);
    EXPECT_EQ(up.money, static_cast<int>(std::round(up.points * up.income)));
    EXPECT_GT(up.power, 1.0);
    // The blow is expected in whole health points: 10 at a factor of 1.25 is 12.5 and rounds to
    // 13. The larger start crowd of this run must not change it.
    EXPECT_FLOAT_EQ(up.firstBlow, std::round(plain.firstBlow * up.power));
}

}  // namespace
