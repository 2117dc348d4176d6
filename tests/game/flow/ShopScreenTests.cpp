// The shop on an offscreen render, driven by pointer input from the start menu: opening it from
// its button, buying an upgrade and a skin, the look of a button that cannot be afforded, and the
// skin on the crowd behind it, checked by pixels in a portrait and a landscape window. Skips where
// no GL context can be made.
#include <cstdlib>
#include <functional>

#include "ScreenFixtures.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/gl/Bitmap.h"
#include "engine/gl/Context.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/crowd/Unit.h"
#include "game/crowd/UnitSkin.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/flow/StartMenu.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/services/MoneySystem.h"
#include "game/services/ShopSystem.h"
#include "game/ui/ShopRow.h"
#include "game/ui/ShopView.h"

namespace flowtest {
namespace {

using engine::Rect;
using engine::Vector2;

struct Starts {
    int count = 0;
    void On(const StartMenu::OnStartLevel&) { ++count; }
};

struct Window {
    int width, height;
    const char* name;
};

void PrintTo(const Window& w, std::ostream* os) {
    *os << w.name << " " << w.width << "x" << w.height;
}

class ShopScreenTest : public ScreenTest, public ::testing::WithParamInterface<Window> {
  protected:
    void SetUp() override {
        if (!context.Create(GetParam().width, GetParam().height))
            GTEST_SKIP() << "no offscreen GL context on this machine: " << context.Error();
    }
    void TearDown() override {
        ScreenTest::TearDown();
        ShopSystem::CloseRun();
        UnitSkin::Reset();
    }
    void Open(int money) {
        engine::Prefs::SetInt("PlayerMoney", money);
        MakeWorld({ServicesScene(), ServicesScene(kScreenLevel), ServicesScene(kScreenLevel)});
        world->GetSystem<engine::gl::SceneRenderer>();
        Enter(1);
        MonoDI::Instance()->GetSignalBus().Sub(&starts, &Starts::On);
        Frame(2);
        shop = Find<ShopView>();
        ASSERT_NE(shop, nullptr);
    }
    void TapOn(const std::string& path) { Tap(ScreenRect(path).Center()); }
    void Keep(const std::string& name) {
        if (const char* dir = std::getenv("SWL_SCREENSHOT_DIR"))
            context.WritePng(std::string(dir) + "/" + GetParam().name + "-" + name + ".png");
    }
    int Money() const { return engine::Prefs::GetInt("PlayerMoney", 0); }

    ShopView* shop = nullptr;
    Starts starts;
};

bool Green(Rgb c) {
    return c.g > 150 && c.r < 120 && c.b < 150;
}
bool Grey(Rgb c) {
    return c.r > 170 && c.r < 210 && c.g > 175 && c.g < 215 && c.b > 185 && c.b < 225;
}
bool White(Rgb c) {
    return c.r > 235 && c.g > 235 && c.b > 235;
}

const std::string kCard = "Shop/ShopPanel/Card/";
const std::string kBuyStartCrowd = kCard + "StartCrowd/BuyHolder/Buy";

TEST_P(ShopScreenTest, TheShopOpensFromTheMenuBuysAnUpgradeAndASkinAndClosesBackToIt) {
    Open(0);
    Keep("menu");
    engine::gl::Bitmap menu = context.ReadPixels();
    EXPECT_GT(Share(menu, ScreenRect("Shop/ShopButtonHolder/ShopButton"),
                    [](Rgb c) { return c.r > 200 && c.g > 120 && c.b < 90; }),
              0.5);
    TapOn("Shop/ShopButtonHolder/ShopButton");
    Frame(2);
    ASSERT_TRUE(shop->IsOpen());
    EXPECT_EQ(starts.count, 0);  // the shop button is the menu's own: the level waits
    Keep("shop-poor");
    engine::gl::Bitmap poor = context.ReadPixels();
    EXPECT_GT(Share(poor, ScreenRect("Shop/ShopPanel/Card"), White), 0.45);
    // Nothing can be afforded: the buttons are grey and say what is missing.
    EXPECT_GT(Share(poor, ScreenRect(kBuyStartCrowd), Grey), 0.5);
    auto* system = Find<ShopSystem>();
    EXPECT_EQ(Label(kBuyStartCrowd), "NEED $" + std::to_string(system->NextPrice(UpgradeKind::StartCrowd)));
    TapOn(kBuyStartCrowd);
    Frame(2);
    EXPECT_EQ(system->Level(UpgradeKind::StartCrowd), 0);

    // Money arrives (as a won level pays it): the buttons turn green, and a purchase counts the
    // shown money down to what is left and writes the new level.
    TapOn(kCard + "CloseHolder");
    Frame(2);
    EXPECT_FALSE(shop->IsOpen());
    EXPECT_EQ(starts.count, 0);
    Find<MoneySystem>()->Add(5000);
    TapOn("Shop/ShopButtonHolder/ShopButton");
    Frame(2);
    Keep("shop-rich");
    EXPECT_GT(Share(context.ReadPixels(), ScreenRect(kBuyStartCrowd), Green), 0.5);
    const int price = system->NextPrice(UpgradeKind::StartCrowd);
    EXPECT_EQ(Label(kBuyStartCrowd), "$" + std::to_string(price));
    TapOn(kBuyStartCrowd);
    Frame(3);
    EXPECT_EQ(system->Level(UpgradeKind::StartCrowd), 1);
    EXPECT_EQ(Money(), 5000 - price);
    EXPECT_GT(shop->ShownMoney(), Money());  // still counting down
    EXPECT_EQ(Label(kCard + "StartCrowd/Level"),
              "Level 1 / " + std::to_string(system->MaxLevel(UpgradeKind::StartCrowd)));
    Frame(60);
    EXPECT_EQ(shop->ShownMoney(), Money());
    EXPECT_EQ(Label(kCard + "Money/Amount"), std::to_string(Money()));

    // A skin: picked in the grid, shown in the preview, bought and worn by the crowd behind.
    int pick = -1;
    for (std::size_t i = 1; i < system->Skins().size(); ++i)
        if (system->IsUnlocked(system->Skins()[i].id) && system->Skins()[i].price > 0) {
            pick = static_cast<int>(i);
            break;
        }
    ASSERT_GE(pick, 1);
    const SkinDef skin = system->Skins()[static_cast<std::size_t>(pick)];
    TapOn(kCard + "Grid/Skin" + std::to_string(pick));
    Frame(2);
    EXPECT_EQ(shop->Selected(), pick);
    EXPECT_EQ(Label(kCard + "SkinButtonHolder/SkinButton"), "BUY $" + std::to_string(skin.price));
    const int before = Money();
    TapOn(kCard + "SkinButtonHolder/SkinButton");
    Frame(2);
    EXPECT_TRUE(system->Owns(skin.id));
    EXPECT_EQ(system->Chosen().id, skin.id);
    EXPECT_EQ(Money(), before - skin.price);
    Frame(60);
    Keep("shop-skin");
    engine::gl::Bitmap bought = context.ReadPixels();
    const Rect torso = ScreenRect(kCard + "Preview/Figure/Body/Torso");
    const auto near = [&](Rgb c) {
        return std::abs(c.r - skin.primary.x * 255) < 30 && std::abs(c.g - skin.primary.y * 255) < 30 &&
               std::abs(c.b - skin.primary.z * 255) < 30;
    };
    EXPECT_GT(Share(bought, torso, near), 0.6);
    for (Unit* u : world->FindObjectsOfType<Unit>()) {
        auto* body = u->GetGameObject()->GetComponent<engine::BodyRenderer>();
        ASSERT_NE(body, nullptr);
        const engine::Color c = body->GetSharedMaterial()->GetColor();
        EXPECT_NEAR(c.r, skin.primary.x, 1e-4);
        EXPECT_NEAR(c.g, skin.primary.y, 1e-4);
    }

    // Closed, the menu is back; a tap on the road starts the level.
    TapOn(kCard + "CloseHolder");
    Frame(2);
    Keep("menu-after");
    EXPECT_EQ(starts.count, 0);
    Tap({GetParam().width * 0.5f, GetParam().height * 0.5f});
    Frame(15);
    EXPECT_EQ(starts.count, 1);
    EXPECT_FALSE(Object("Shop/ShopButtonHolder")->ActiveInHierarchy());
}

bool Purple(Rgb c) {
    return c.r > 110 && c.r < 170 && c.g > 60 && c.g < 120 && c.b > 210;
}

// The day's reward waits on the start menu in the upper half (the road below still starts the
// level); "×2" doubles it; the win panel offers its own "×2" under the earnings.
TEST_P(ShopScreenTest, TheDailyRewardAndTheWinPanelOfferADouble) {
    Open(0);
    const std::string card = "Rewards/RewardView/Card/";
    Keep("daily");
    engine::gl::Bitmap daily = context.ReadPixels();
    EXPECT_GT(Share(daily, ScreenRect("Rewards/RewardView/Card"), White), 0.45);
    EXPECT_GT(Share(daily, ScreenRect(card + "Buttons/CollectHolder/Collect"), Green), 0.5);
    EXPECT_GT(Share(daily, ScreenRect(card + "Buttons/DoubleHolder/Double"), Purple), 0.5);
    // The card stays clear of the middle of the screen, where a tap starts the level.
    EXPECT_GT(ScreenRect("Rewards/RewardView/Card").y, GetParam().height * 0.6f);
    const int offer = Find<ShopSystem>()->DailyOffer().amount;
    TapOn(card + "Buttons/DoubleHolder/Double");
    Frame(2);
    EXPECT_EQ(Money(), 2 * offer);
    Keep("daily-doubled");
    Frame(60);

    Tap({GetParam().width * 0.5f, GetParam().height * 0.3f});
    Frame(15);
    ASSERT_EQ(starts.count, 1);
    MonoDI::Instance()->GetSignalBus().Fire(FinishLevelHandler::FinishSignal(true, 150, true));
    Frame(60 * 2 + 70);
    Keep("win-double");
    const std::string win = "EndPanels/Success/SuccessView/Card/";
    engine::gl::Bitmap panel = context.ReadPixels();
    EXPECT_GT(Share(panel, ScreenRect(win + "DoubleHolder/Double"), Purple), 0.5);
    EXPECT_GT(Share(panel, ScreenRect(win + "SuccessButtonHolder/SuccessButton"), Green), 0.5);
    const int before = Money();
    TapOn(win + "DoubleHolder/Double");
    Frame(60);
    EXPECT_EQ(Money(), before + 150);
    Keep("win-doubled");
    EXPECT_LT(Share(context.ReadPixels(), ScreenRect(win + "DoubleHolder/Double"), Purple), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Windows, ShopScreenTest,
                         ::testing::Values(Window{720, 1280, "portrait"}, Window{1280, 720, "landscape"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flowtest
