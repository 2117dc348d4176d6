// A new player's first days, driven through the pointer on the game's own pre-built objects, with
// the shop's clock moved by the test: the day's reward on the first start of a day, the money for
// the time away after a restart, the "×2" of a reward and of the win panel (each paid once), the
// HUD's money agreeing with what was paid, and what the shop sold showing in the next level.
#include <chrono>

#include "FlowFixtures.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/crowd/PlayerController.h"
#include "game/crowd/Unit.h"
#include "game/crowd/UnitSkin.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/flow/StartMenu.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/services/MoneySystem.h"
#include "game/services/ShopSystem.h"
#include "game/services/TimeService.h"
#include "game/ui/RewardPanel.h"

namespace flowtest {
namespace {

using engine::Vector2;

constexpr const char* kLevelObjects = R"(
    {"prefab": "prefabs/LevelUi.json", "name": "LevelUi"},
    {"id": "crowd", "prefab": "prefabs/Crowd.json", "name": "Crowd"})";

constexpr std::int64_t kHour = TimeService::TicksPerSecond * 3600;
constexpr std::int64_t kDay = TimeService::TicksPerDay;

struct Starts {
    int count = 0;
    void On(const StartMenu::OnStartLevel&) { ++count; }
};

class RewardTest : public FlowTest {
  protected:
    RewardTest() {
        using namespace std::chrono;
        now = TimeService::ToTicks(local_days{year{2027} / January / 4} + hours{10});
        ShopSystem::SetClock([this] { return TimeService::FromTicks(now); });
    }
    ~RewardTest() override {
        world.reset();
        ShopSystem::CloseRun();
        ShopSystem::SetClock(nullptr);
        UnitSkin::Reset();
    }
    /// Starts the game (again) on level 1, as after a quit.
    void Start() {
        world.reset();
        ShopSystem::CloseRun();
        starts = {};
        MakeWorld({ServicesScene(), ServicesScene(kLevelObjects), ServicesScene(kLevelObjects)});
        Enter(1);
        MonoDI::Instance()->GetSignalBus().Sub(&starts, &Starts::On);
        Frame(2);
        panel = Find<RewardPanel>();
        ASSERT_NE(panel, nullptr);
    }
    engine::GameObject* At(const std::string& path) const {
        engine::Transform* t = world->Find("LevelUi")->GetTransform()->Find(path);
        EXPECT_NE(t, nullptr) << path;
        return t ? t->GetGameObject() : nullptr;
    }
    std::string Text(const std::string& path) const {
        auto* label = At(path)->GetComponentInChildren<engine::Text>(true);
        return label ? label->GetText() : "";
    }
    bool Shown(const std::string& path) const { return At(path)->ActiveInHierarchy(); }
    void TapOn(const std::string& path) {
        const Vector2 p = At(path)->GetComponent<engine::RectTransform>()->GetScreenRect().Center();
        input->Press(p);
        Frame();
        input->Release();
        Frame();
    }
    static int Money() { return engine::Prefs::GetInt("PlayerMoney", 0); }

    const std::string kCard = "Rewards/RewardView/Card/";
    const std::string kCollect = kCard + "Buttons/CollectHolder/Collect";
    const std::string kDouble = kCard + "Buttons/DoubleHolder/Double";
    const std::string kWinDouble = "EndPanels/Success/SuccessView/Card/DoubleHolder/Double";
    std::int64_t now = 0;
    RewardPanel* panel = nullptr;
    Starts starts;
};

TEST_F(RewardTest, TheFirstDaysRewardsTheTimeAwayAndTheDoublesEachPayOnce) {
    // Day 1, the very first start: the first day's reward, collected plainly.
    Start();
    ASSERT_EQ(panel->Shown(), RewardPanel::Offer::Daily);
    EXPECT_EQ(Text(kCard + "Title"), "DAILY REWARD");
    EXPECT_NE(Text(kCard + "Detail").find("Day 1"), std::string::npos);
    const int day1 = Find<ShopSystem>()->DailyOffer().amount;
    EXPECT_EQ(Text(kCard + "Amount/Value"), "$" + std::to_string(day1));
    TapOn(kCollect);
    EXPECT_EQ(Money(), day1);
    EXPECT_EQ(starts.count, 0);  // a tap on the card's button is not a tap on the road
    TapOn(kCollect);             // the paid card takes no second claim
    EXPECT_EQ(Money(), day1);
    Frame(60);
    EXPECT_EQ(panel->Shown(), RewardPanel::Offer::None);  // nothing else waits on a first start
    EXPECT_FALSE(Shown("Rewards/RewardView"));

    // Played: the HUD shows the money collected on the menu.
    input->Press({360, 640});
    Frame();
    input->Release();
    Frame(15);
    EXPECT_EQ(starts.count, 1);
    EXPECT_EQ(Text("Hud/Money/MoneyPanel/Amount"), std::to_string(day1));
    Frame(30);

    // The next day, after a night away: the second day's reward, doubled through the ad.
    now += kDay + 2 * kHour;
    Start();
    ASSERT_EQ(panel->Shown(), RewardPanel::Offer::Daily);
    EXPECT_NE(Text(kCard + "Detail").find("Day 2"), std::string::npos);
    const int day2 = Find<ShopSystem>()->DailyOffer().amount;
    EXPECT_GT(day2, day1);
    TapOn(kDouble);
    EXPECT_EQ(Money(), day1 + 2 * day2);
    EXPECT_EQ(Text(kCard + "Amount/Value"), "+$" + std::to_string(2 * day2));
    TapOn(kDouble);
    EXPECT_EQ(Money(), day1 + 2 * day2);

    // Then the time away: how long (held at the cap) and what it pays.
    Frame(60);
    ASSERT_EQ(panel->Shown(), RewardPanel::Offer::Away);
    EXPECT_EQ(Text(kCard + "Title"), "WELCOME BACK");
    const ShopSystem::Reward away = Find<ShopSystem>()->AwayOffer();
    EXPECT_EQ(away.awaySeconds, 8 * 3600);
    EXPECT_NE(Text(kCard + "Detail").find("8 h"), std::string::npos) << Text(kCard + "Detail");
    EXPECT_FALSE(Shown(kCard + "Days"));
    TapOn(kCollect);
    const int afterRewards = day1 + 2 * day2 + away.amount;
    EXPECT_EQ(Money(), afterRewards);
    Frame(60);
    EXPECT_EQ(panel->Shown(), RewardPanel::Offer::None);

    // A won level's payout, doubled once from the win panel.
    input->Press({360, 640});
    Frame();
    input->Release();
    Frame(15);
    ASSERT_EQ(starts.count, 1);
    EXPECT_EQ(Text("Hud/Money/MoneyPanel/Amount"), std::to_string(afterRewards));
    MonoDI::Instance()->GetSignalBus().Fire(FinishLevelHandler::FinishSignal(true, 100, true));
    Frame(130);
    const int paid = Money() - afterRewards;
    EXPECT_GE(paid, 100);
    ASSERT_TRUE(Shown(kWinDouble));
    TapOn(kWinDouble);
    EXPECT_EQ(Money(), afterRewards + 2 * paid);
    EXPECT_FALSE(Shown(kWinDouble));
    Frame(90);
    EXPECT_EQ(Text("EndPanels/Success/SuccessView/Card/Earn/Amount/Value"), "$" + std::to_string(2 * paid));

    // The clock set back to the first day pays no reward twice.
    now -= kDay;
    Start();
    EXPECT_EQ(panel->Shown(), RewardPanel::Offer::None);
    EXPECT_EQ(Money(), afterRewards + 2 * paid);
}

TEST_F(RewardTest, AnUpgradeAndASkinBoughtInTheShopShowInTheNextLevel) {
    Start();
    TapOn(kCollect);
    Frame(60);
    Find<MoneySystem>()->Add(20000);
    const std::string shopCard = "Shop/ShopPanel/Card/";
    const int crowd = Find<PlayerController>()->GetCountUnits();
    TapOn("Shop/ShopButtonHolder/ShopButton");
    TapOn(shopCard + "StartCrowd/BuyHolder/Buy");
    ShopSystem* shop = Find<ShopSystem>();
    ASSERT_EQ(shop->Level(UpgradeKind::StartCrowd), 1);
    const int bonus = shop->StartCrowdBonus();
    EXPECT_GT(bonus, 0);
    // The crowd waiting behind the menu grows at once.
    Frame();
    EXPECT_EQ(Find<PlayerController>()->GetCountUnits(), crowd + bonus);
    TapOn(shopCard + "Grid/Skin1");
    TapOn(shopCard + "SkinButtonHolder/SkinButton");
    const SkinDef skin = shop->Skins()[1];
    ASSERT_EQ(shop->Chosen().id, skin.id);
    TapOn(shopCard + "CloseHolder");
    EXPECT_EQ(starts.count, 0);

    input->Press({360, 640});
    Frame();
    input->Release();
    Frame(15);
    ASSERT_EQ(starts.count, 1);
    MonoDI::Instance()->GetSignalBus().Fire(FinishLevelHandler::FinishSignal(true, 100, true));
    Frame(130);
    TapOn("EndPanels/Success/SuccessView/Card/SuccessButtonHolder/SuccessButton");
    Frame(3);
    ASSERT_EQ(ActiveIndex(), 2);
    Frame(2);
    // The next level starts with the bonus too, every unit in the skin's colour.
    EXPECT_EQ(Find<PlayerController>()->GetCountUnits(), crowd + bonus);
    const auto units = world->FindObjectsOfType<Unit>();
    ASSERT_EQ(static_cast<int>(units.size()), crowd + bonus);
    for (Unit* u : units) {
        const engine::Color c = u->GetComponent<engine::BodyRenderer>()->GetSharedMaterial()->GetColor();
        EXPECT_NEAR(c.r, skin.primary.x, 1e-4);
        EXPECT_NEAR(c.b, skin.primary.z, 1e-4);
    }
    // Hiding the level's UI (as a picture of the fight does) leaves the skin on.
    world->Find("LevelUi")->SetActive(false);
    Frame();
    for (Unit* u : world->FindObjectsOfType<Unit>())
        EXPECT_NEAR(u->GetComponent<engine::BodyRenderer>()->GetSharedMaterial()->GetColor().r,
                    skin.primary.x, 1e-4);
}

TEST(RewardDuration, SaysHowLongInHoursAndMinutes) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    for (const Case c : {Case{0, "1 min"}, Case{59, "1 min"}, Case{45 * 60, "45 min"}, Case{3600, "1 h"},
                         Case{8100, "2 h 15 min"}, Case{8 * 3600 + 59, "8 h"}, Case{-5, "1 min"}})
        EXPECT_EQ(RewardPanel::Duration(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace flowtest
