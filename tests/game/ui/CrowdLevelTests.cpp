// What the coins do, on screen: the bar towards the crowd's next level, the glint of a pickup and
// the text that rises over the crowd when it levels up.
#include <cstdlib>

#include "UiFixtures.h"
#include "engine/cameras/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/ui/Graphic.h"
#include "game/crowd/Main.h"
#include "game/crowd/Player.h"
#include "game/crowd/PlayerController.h"
#include "game/framework/EffectSignal.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/sim/AutoPilot.h"
#include "game/track/Effect.h"
#include "game/ui/CrowdLevelView.h"

namespace uitest {
namespace {

// Tests the coin feedback in three ways: the level-up wording as a plain function call, a whole
// run steered by AutoPilot, and the final state reached by setting the coin count directly. The
// two scene tests take what they expect from the table in Player::Configs(), so new numbers there
// need no change here, while renamed HUD objects do, since labels are found by path. Coins and
// level are static on Player and shared with the view. A level has to be loaded before anything in
// the world is looked up.
TEST(CrowdLevelText, NamesTheLevelAndWhatItAdds) {
    struct Case {
        int level, hp, previous;
        const char* text;
    };
    // The second line is the gain, hp minus previous: 5 - 2 gives "+3 HP". An equal value (3 and
    // 3) or a lower one (1 after 2) leaves the line out, so no "+0" or negative gain is shown.
    for (const Case c : {Case{2, 2, 1, "LEVEL 2\n+1 HP"}, Case{3, 5, 2, "LEVEL 3\n+3 HP"},
                         Case{4, 3, 3, "LEVEL 4"}, Case{2, 1, 2, "LEVEL 2"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CrowdLevelView::LevelUpText(c.level, c.hp, c.previous), c.text);
    }
}

class CrowdLevel : public LevelTest {};

TEST_F(CrowdLevel, CoinsFillTheBarAGlintMarksEachPickupAndALevelUpRisesOverTheCrowd) {
    Load(1);
    auto bot = AutoPilot::Install();
    Frame();
    auto* view = world->FindObjectOfType<CrowdLevelView>();
    auto* player = world->FindObjectOfType<Player>();
    auto* pc = world->FindObjectOfType<PlayerController>();
    ASSERT_TRUE(view && player && pc);
    ASSERT_GE(player->Configs().Count(), 1);
    const int first = player->Configs()[0].count;
    EXPECT_FALSE(Shown("Hud/CrowdLevel/CoinBar")) << "the bar waits for play";
    struct Glints {
        int count = 0;
        void On(const EffectSignal& s) { count += s.Particle == Effect::EParticle::CoinTaken ? 1 : 0; }
    } glints;
    // Subscribed while the bar still waits for play, so that no pickup is missed and the glints
    // can be compared one to one with Player::Coin.
    MonoDI::Instance()->GetSignalBus().Sub(&glints, &Glints::On);

    ASSERT_TRUE(Until([&] { return Shown("Hud/CrowdLevel/CoinBar"); }, 120));
    EXPECT_EQ(Label("Hud/CrowdLevel/CoinBar/Count"), "0/" + std::to_string(first));
    EXPECT_EQ(view->Share(), 0.0f);

    // The first coin: a glint, the count and a part of the bar.
    ASSERT_TRUE(Until([&] { return Player::Coin > 0; }, 60 * 60));
    Frame();
    EXPECT_EQ(glints.count, Player::Coin);
    // Coins taken by now may already have brought a level, and the bar then counts towards another
    // entry. Only at level 0 is the first entry the target: 3 coins of 10 would read "3/10" with a
    // share of 0.3.
    if (Player::LVL() == 0) {
        EXPECT_EQ(Label("Hud/CrowdLevel/CoinBar/Count"),
                  std::to_string(Player::Coin) + "/" + std::to_string(first));
        EXPECT_NEAR(view->Share(), static_cast<float>(Player::Coin) / first, 1e-5);
    }
    int alive = 0;
    // rfind with position 0 matches only at the start of the name, so this adds up the live
    // particles of the systems whose names begin with "Coin" and leaves the other effects out.
    for (auto* ps : world->Find("Effect")->GetComponentsInChildren<engine::ParticleSystem>())
        if (ps->GetGameObject()->GetName().rfind("Coin", 0) == 0)
            alive += ps->ParticleCount();
    EXPECT_GT(alive, 0) << "the glint's particles";

    // The level-up: the text over the crowd's lead, rising, then gone.
    ASSERT_TRUE(Until([&] { return Player::LVL() >= 1; }, 60 * 60));
    Frame();
    ASSERT_TRUE(view->PopupShown());
    // LVL() counts from 0 and the text from 1, so reaching LVL() 1 announces level 2. Its hit
    // points come from entry 0 and are compared with the starting value of 1.
    EXPECT_EQ(Label("Hud/CrowdLevel/LevelUp"), CrowdLevelView::LevelUpText(2, player->Configs()[0].hp, 1));
    const engine::Camera* cam = engine::Camera::Main();
    const engine::Vector3 lead = cam->WorldToScreenPoint(pc->GetMain()->GetTransform()->GetPosition());
    const engine::Rect at = ScreenRect("Hud/CrowdLevel/LevelUp");
    // The text may stand off the lead by a tenth of the screen's width, which is 72 pixels on a
    // screen 720 wide.
    EXPECT_NEAR(at.Center().x, lead.x, engine::Screen::Width() * 0.1f);
    EXPECT_GT(at.y, lead.y) << "above the crowd";
    Frame(30);
    EXPECT_GT(ScreenRect("Hud/CrowdLevel/LevelUp").y, at.y + 10) << "it rises";
    EXPECT_TRUE(Until([&] { return !view->PopupShown(); }, 120));
    // The bar now leads to the level after.
    if (player->Configs().Count() > 1 && Player::LVL() == 1) {
        // Only the end of the label is compared, because the coins in hand depend on the run:
        // "12/30" passes for a next target of 30.
        const std::string next = "/" + std::to_string(player->Configs()[1].count);
        const std::string count = Label("Hud/CrowdLevel/CoinBar/Count");
        EXPECT_EQ(count.substr(count.size() - next.size()), next) << count;
    }
}

TEST_F(CrowdLevel, PastTheLastLevelTheBarIsFullAndSaysSo) {
    Load(1);
    Start();
    auto* player = world->FindObjectOfType<Player>();
    ASSERT_NE(player, nullptr);
    Player::Coin = player->Configs().Count() > 0 ? player->Configs().back().count : 0;
    // One frame for each table entry and two to spare, so the test also holds if levels are gained
    // one per frame: three entries give five frames.
    Frame(player->Configs().Count() + 2);
    EXPECT_EQ(Player::LVL(), player->Configs().Count());
    EXPECT_EQ(Label("Hud/CrowdLevel/CoinBar/Count"), "MAX");
    EXPECT_EQ(world->FindObjectOfType<CrowdLevelView>()->Share(), 1.0f);
}

}  // namespace
}  // namespace uitest
