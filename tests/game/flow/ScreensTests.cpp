// The level's screens driven through the pointer: the start menu, the HUD, the level-end panels
// and the settings panel, on the game's own pre-built objects.
#include "FlowFixtures.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/ClickTutoralUi.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/flow/FinishView.h"
#include "game/flow/SceneProgression.h"
#include "game/flow/StartMenu.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/services/MoneySystem.h"
#include "game/sim/FlowPilot.h"
#include "game/ui/SettingsHandler.h"
#include "game/ui/UiHelper.h"
#include "game/ui/UiProgressViewBar.h"

namespace flowtest {
namespace {

using engine::Vector2;

constexpr const char* kLevelObjects = R"(
    {"prefab": "prefabs/LevelUi.json", "name": "LevelUi"},
    {"id": "crowd", "prefab": "prefabs/Crowd.json", "name": "Crowd"})";

/// A control of another canvas in the lower left corner: taps on it are taps on UI.
constexpr const char* kCornerControl = R"(
    {"name": "Corner", "components": [{"type": "engine::Canvas"}, {"type": "engine::GraphicRaycaster"}],
     "children": [{"name": "Box", "components": [
        {"type": "engine::RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
         "pivot": [0, 0], "sizeDelta": [120, 120]}},
        {"type": "engine::Image"}]}]})";

struct Starts {
    int count = 0;
    void On(const StartMenu::OnStartLevel&) { ++count; }
};

class ScreensTest : public FlowTest {
  protected:
    /// The first scene and two levels with the game's UI; level 1 is entered.
    void Play(const std::string& extra = "") {
        std::string objects = kLevelObjects;
        if (!extra.empty())
            objects += "," + extra;
        MakeWorld({ServicesScene(), ServicesScene(objects), ServicesScene(objects)});
        Enter(1);
        bus = &MonoDI::Instance()->GetSignalBus();
        bus->Sub(&starts, &Starts::On);
    }
    void Press(Vector2 p) {
        input->Press(p);
        Frame();
    }
    void Release() {
        input->Release();
        Frame();
    }
    void Tap(Vector2 p) {
        Press(p);
        Release();
    }
    engine::GameObject* Object(const std::string& name) const { return world->Find(name); }
    bool Shown(const std::string& name) const {
        engine::GameObject* go = Object(name);
        return go && go->ActiveInHierarchy();
    }
    /// Centre of an element on screen, in pixels.
    Vector2 CentreOf(const std::string& name) const {
        engine::GameObject* go = Object(name);
        EXPECT_NE(go, nullptr) << name;
        return go ? go->GetComponent<engine::RectTransform>()->GetScreenRect().Center() : Vector2(0);
    }
    /// The text of the label at a path under the level's UI, shown or not.
    std::string TextAt(const std::string& path) const {
        engine::Transform* t = world->Find("LevelUi")->GetTransform()->Find(path);
        EXPECT_NE(t, nullptr) << path;
        auto* label = t ? t->GetGameObject()->GetComponentInChildren<engine::Text>(true) : nullptr;
        return label ? label->GetText() : "";
    }
    void Finish(bool win, int points, bool show) {
        bus->Fire(FinishLevelHandler::FinishSignal(win, points, show));
    }
    int Money() const { return engine::Prefs::GetInt("PlayerMoney", 0); }

    const Vector2 middle{360, 640};
    SignalBus* bus = nullptr;
    Starts starts;
};

TEST_F(ScreensTest, TheMenuShowsAFrameLaterAndTheReleaseOfATapStartsTheLevelOnce) {
    Play();
    EXPECT_FALSE(Shown("StartView"));  // the scene's first frame
    Frame();
    EXPECT_TRUE(Shown("StartView"));
    EXPECT_FALSE(Shown("MoneyPanel"));
    EXPECT_FALSE(Shown("SettingsButton"));
    Press(middle);
    Frame(30);  // pressing and holding starts nothing
    EXPECT_EQ(starts.count, 0);
    Release();
    // The tap hint's press feedback plays before the level starts.
    Frame(10);
    EXPECT_EQ(starts.count, 1);
    EXPECT_FALSE(Shown("StartMenu"));
    EXPECT_TRUE(Shown("MoneyPanel"));
    EXPECT_TRUE(Shown("SettingsButton"));
    Tap(middle);
    Tap(middle);
    Frame(10);
    EXPECT_EQ(starts.count, 1);
}

TEST_F(ScreensTest, TwoTapsDuringThePressFeedbackStartTheLevelOnce) {
    Play();
    Frame();
    Tap(middle);
    Tap(middle);
    Frame(20);
    EXPECT_EQ(starts.count, 1);
}

TEST_F(ScreensTest, ATapInTheFirstFrameStartsTheLevelAndTheMenuIsNeverSeen) {
    MakeWorld({ServicesScene(), ServicesScene(kLevelObjects)});
    world->LoadSceneNow(world->SceneList()[1], 1);
    MonoDI::Instance()->GetSignalBus().Sub(&starts, &Starts::On);
    input->Press(middle);
    input->Release();
    Frame(15);
    EXPECT_EQ(starts.count, 1);
    EXPECT_FALSE(Shown("StartView"));
}

TEST_F(ScreensTest, ATapOverUiDoesNotStartTheLevel) {
    Play(kCornerControl);
    Frame();
    Tap({30, 30});
    Frame(15);
    EXPECT_EQ(starts.count, 0);
    EXPECT_TRUE(Shown("StartView"));
    Tap(middle);
    Frame(15);
    EXPECT_EQ(starts.count, 1);
}

// The menu's own controls take their taps: a tap pressed or released over UI (the shop button)
// does not start the level, so the shop's close button cannot start it either.
TEST_F(ScreensTest, ATapThatBeginsOrEndsOverTheShopButtonDoesNotStartTheLevel) {
    struct Case {
        bool pressOnButton, releaseOnButton;
        int starts;
    };
    for (const Case c :
         {Case{false, false, 1}, Case{true, false, 0}, Case{false, true, 0}, Case{true, true, 0}}) {
        SCOPED_TRACE(testing::Message() << c.pressOnButton << c.releaseOnButton);
        Play();
        Frame();
        const Vector2 button = CentreOf("ShopButton");
        input->MoveTo(c.pressOnButton ? button : middle);
        Press(c.pressOnButton ? button : middle);
        input->MoveTo(c.releaseOnButton ? button : middle);
        Frame();
        Release();
        Frame(15);
        EXPECT_EQ(starts.count, c.starts);
        starts.count = 0;
        world.reset();
    }
}

TEST_F(ScreensTest, WithoutTapStartsOnlyAControlWiredToOnClick) {
    Play();
    auto* menu = Find<StartMenu>();
    menu->IsTap = false;
    Frame();
    Tap(middle);
    Frame(15);
    EXPECT_EQ(starts.count, 0);
    menu->OnClick();
    Frame(15);
    EXPECT_EQ(starts.count, 1);
}

TEST_F(ScreensTest, UiHelperSeesOnlyUiElementsThatTakeThePointer) {
    Play(kCornerControl);
    Frame();
    input->MoveTo(middle);  // the menu's texts let the pointer through to the world
    Frame();
    EXPECT_FALSE(UiHelper::IsOnUi());
    input->MoveTo({30, 30});
    Frame();
    EXPECT_TRUE(UiHelper::IsOnUi());
    EXPECT_EQ(&UiHelper::RaycastMouse(), &UiHelper::results);
    EXPECT_EQ(UiHelper::results.front().gameObject->GetName(), "Box");
}

TEST_F(ScreensTest, TheHudShowsTheLevelNumberAndTheMoneyOfTheSceneStart) {
    engine::Prefs::SetInt("TotalFinishedScenes", 7);
    engine::Prefs::SetInt("PlayerMoney", 420);
    Play(R"({"name": "Plain", "components": [{"type": "engine::Text"},
             {"type": "LevelText", "fields": {"_usePrefix": false}}]})");
    EXPECT_EQ(TextAt("Hud/LevelCaption/Label"), "LEVEL 7");
    EXPECT_EQ(Object("Plain")->GetComponent<engine::Text>()->GetText(), "7");
    EXPECT_EQ(TextAt("Hud/Money/MoneyPanel/Amount"), "420");
    EXPECT_EQ(TextAt("Hud/Progress/Panel/Current/Face/Label"), "7");
    EXPECT_EQ(TextAt("Hud/Progress/Panel/Next/Face/Label"), "8");
    // A win pays at once, but the label keeps the amount of the scene's start.
    Tap(middle);
    Frame(10);
    Finish(true, 80, true);
    Frame(130);
    EXPECT_EQ(Money(), 500);
    EXPECT_EQ(TextAt("Hud/Money/MoneyPanel/Amount"), "420");
}

TEST_F(ScreensTest, ALevelPickedByHandNamesThePlayedLevelOnTheHudAndThePanels) {
    // The player has reached level 5 but a developer opened scene 2 by hand.
    engine::Prefs::SetInt("TotalFinishedScenes", 5);
    MakeWorld({ServicesScene(), ServicesScene(kLevelObjects), ServicesScene(kLevelObjects)});
    world->GetSystem<LevelPickedByHand>();
    Enter(2);
    bus = &MonoDI::Instance()->GetSignalBus();
    EXPECT_EQ(TextAt("Hud/LevelCaption/Label"), "LEVEL 2");
    EXPECT_EQ(TextAt("Hud/Progress/Panel/Current/Face/Label"), "2");
    EXPECT_EQ(TextAt("Hud/Progress/Panel/Next/Face/Label"), "3");
    Tap(middle);
    Frame(10);
    Finish(false, 0, true);
    Frame(130);
    ASSERT_TRUE(Shown("FailView"));
    EXPECT_EQ(TextAt("EndPanels/Fail/FailView/Card/Level"), "Level 2");
    // The player's own count is neither shown nor changed by the choice.
    EXPECT_EQ(Find<SceneProgression>()->TotalFinishedScenes(), 5);
}

TEST_F(ScreensTest, TheProgressBarFillsAsTheCrowdRuns) {
    Play(R"({"name": "Gates", "position": [0, 0, 40], "components": [{"type": "RootBonus"}]})");
    auto* fill = Object("Fill")->GetComponent<engine::RectTransform>();
    const float full = Find<UiProgressViewBar>()->TotalBarLength();
    EXPECT_NEAR(full, 400, 1e-3);
    EXPECT_NEAR(fill->GetRect().width, 0, 1e-3);
    Tap(middle);
    Frame(300);  // 5 s at the crowd's speed of 4: half way to the gates
    EXPECT_NEAR(fill->GetRect().width / full, 0.5, 0.06);
    Frame(400);
    EXPECT_NEAR(fill->GetRect().width, full, 1.0);
}

TEST_F(ScreensTest, TheBarIsTheShareOfItsFullWidth) {
    Play();
    auto* bar = Find<UiProgressViewBar>();
    auto* fill = Object("Fill")->GetComponent<engine::RectTransform>();
    fill->sizeDelta.x = 400;
    bar->Awake();
    bar->UpdateData({true, 0.25f, 3, 4});
    EXPECT_NEAR(fill->GetRect().width, 100, 1e-3);
    EXPECT_EQ(TextAt("Hud/Progress/Panel/Current/Face/Label"), "3");
    EXPECT_EQ(TextAt("Hud/Progress/Panel/Next/Face/Label"), "4");
}

TEST_F(ScreensTest, AWinPaysOnceAfterThePauseAndShowsTheSuccessPanel) {
    Play();
    Tap(middle);
    Frame(10);
    Finish(true, 1500, true);
    Frame(100);  // the pause before the panel
    EXPECT_FALSE(Shown("SuccessView"));
    EXPECT_EQ(Money(), 0);
    EXPECT_FALSE(Shown("MoneyPanel"));
    EXPECT_FALSE(Shown("SettingsButton"));
    Frame(30);
    EXPECT_TRUE(Shown("SuccessView"));
    EXPECT_TRUE(Shown("Earn"));
    EXPECT_EQ(Money(), 1500);
    EXPECT_EQ(TextAt("EndPanels/Success/SuccessView/Card/Level"), "Level 1");
    Frame(60);  // the earnings are counted up to their amount
    EXPECT_EQ(TextAt("EndPanels/Success/SuccessView/Card/Earn/Amount/Value"), "$1,5K");
    // Leaving twice before the next scene replaces this one: the number rises twice, the pay
    // and the completion report do not repeat.
    auto* handler = Find<FinishLevelHandler>();
    handler->OnPressNext();
    handler->OnPressNext();
    Frame(2);
    EXPECT_EQ(ActiveIndex(), 2);
    EXPECT_EQ(Money(), 1500);
    EXPECT_EQ(Find<SceneProgression>()->TotalFinishedScenes(), 3);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Start:0001", "Complete:0001", "Start:0003"}));
}

TEST_F(ScreensTest, ALossWithinThePauseIsKeptAndTheReplayIsNotReportedAgain) {
    Play();
    Tap(middle);
    Frame(10);
    engine::LogCapture log;
    Finish(false, 0, true);
    Finish(true, 900, true);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Ignore second time call"));
    Frame(130);
    EXPECT_TRUE(Shown("FailView"));
    EXPECT_FALSE(Shown("SuccessView"));
    EXPECT_EQ(Money(), 0);
    Tap(CentreOf("FailButton"));
    Frame(2);
    EXPECT_EQ(ActiveIndex(), 1);
    EXPECT_EQ(Find<SceneProgression>()->TotalFinishedScenes(), 1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Start:0001", "Fail:0001", "Start:0001"}));
}

TEST_F(ScreensTest, AWinWithoutPointsShowsNoEarnings) {
    Play();
    Tap(middle);
    Finish(true, 0, false);
    Frame(130);
    EXPECT_TRUE(Shown("SuccessView"));
    EXPECT_FALSE(Shown("Earn"));
    EXPECT_EQ(Money(), 0);
}

TEST_F(ScreensTest, TheSettingsPanelSwitchesHapticsAndClosesOnAnOutsideTap) {
    std::vector<std::string> opened;
    engine::Platform::SetUrlOpener([&](const std::string& u) { opened.push_back(u); });
    Play();
    Tap(middle);
    Frame(10);
    ASSERT_TRUE(Shown("SettingsButton"));
    EXPECT_FALSE(Shown("SettingsPanel"));
    Tap(CentreOf("SettingsButton"));
    ASSERT_TRUE(Shown("SettingsPanel"));
    // Fresh install: haptics on, so the control that turns them off shows.
    EXPECT_TRUE(Shown("HapticOff"));
    EXPECT_FALSE(Shown("HapticOn"));
    Tap(CentreOf("HapticOff"));
    EXPECT_FALSE(SettingsHandler::IsHaptic());
    EXPECT_TRUE(Shown("SettingsPanel"));
    EXPECT_TRUE(Shown("HapticOn"));
    EXPECT_FALSE(Shown("HapticOff"));
    Tap(CentreOf("Privacy"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://swarmline.example/privacy"}));
    Tap(middle);
    EXPECT_FALSE(Shown("SettingsPanel"));
    // The button toggles.
    Tap(CentreOf("SettingsButton"));
    EXPECT_TRUE(Shown("SettingsPanel"));
    Tap(CentreOf("SettingsButton"));
    EXPECT_FALSE(Shown("SettingsPanel"));
    engine::Platform::SetUrlOpener(nullptr);
    // The choice persists into the next scene.
    Find<SceneProgression>()->ReloadScene();
    Frame(3);
    Tap(middle);
    Frame(10);
    Tap(CentreOf("SettingsButton"));
    EXPECT_TRUE(Shown("HapticOn"));
}

TEST_F(ScreensTest, TheTutorialHintShowsAtOnceAndTapsHalfASecondAfterItsLastStart) {
    Play();
    auto* hint = Find<ClickTutoralUi>();
    EXPECT_FALSE(Shown("Hint"));
    bus->Fire(ClickTutoralUi::ClickTutorialSignal(true));
    EXPECT_TRUE(Shown("Hint"));
    Frame(18);  // 0.3 s
    hint->StartAnimation();
    Frame(18);
    EXPECT_FALSE(Shown("Hand"));
    Frame(14);
    EXPECT_TRUE(Shown("Hand"));
    bus->Fire(ClickTutoralUi::ClickTutorialAnchorPositionSignal(false, {120, -40, 0}));
    EXPECT_FALSE(Shown("Hint"));
    auto* view = world->Find("TutorialHint")->GetTransform()->Find("Hint")->GetGameObject();
    EXPECT_EQ(view->GetComponent<engine::RectTransform>()->anchoredPosition, Vector2(120, -40));
}

// The unattended bot plays the loop through the pointer: it taps the start menu, and on the
// level-end panel it presses the button, reporting each level.
TEST_F(ScreensTest, TheBotTapsThroughTheMenuAndThePanels) {
    Play();
    std::vector<FlowPilot::LevelResult> results;
    auto bot = FlowPilot::Install([&](const FlowPilot::LevelResult& r) { results.push_back(r); });
    bot->panelFrames = 10;
    Frame(20);
    EXPECT_EQ(starts.count, 1);
    Finish(true, 40, true);
    Frame(125);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].level, 1);
    EXPECT_TRUE(results[0].won);
    EXPECT_EQ(results[0].crowd, 9);
    EXPECT_EQ(results[0].money, 40);
    Frame(15);
    ASSERT_EQ(ActiveIndex(), 2);
    // The next level: a loss, and the replay button.
    Frame(20);
    MonoDI::Instance()->GetSignalBus().Fire(FinishLevelHandler::FinishSignal(false, 0, true));
    Frame(140);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].level, 2);
    EXPECT_FALSE(results[1].won);
    EXPECT_EQ(results[1].money, 40);
    EXPECT_EQ(ActiveIndex(), 2);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Start:0001", "Complete:0001", "Start:0002", "Fail:0002",
                                                "Start:0002"}));
    engine::Input::SetSource(input);
}

// Another player can run the level (the simulator's poorer bots); the panels are still pressed.
TEST_F(ScreensTest, AnotherPlayerRunsTheLevelAndThePilotStillPressesThePanels) {
    Play();
    int sampled = 0;
    auto bot = FlowPilot::Install();
    bot->panelFrames = 10;
    // A player who never touches the screen: the start tap is not the pilot's to make.
    bot->SetPlayer(std::make_shared<engine::FunctionInput>([&](long long, engine::InputFrame& s) {
        s = engine::InputFrame{};
        ++sampled;
    }));
    Frame(20);
    EXPECT_EQ(starts.count, 0);
    EXPECT_GE(sampled, 19);
    Finish(true, 40, true);
    const int beforePanel = sampled;
    Frame(140);
    EXPECT_LT(sampled - beforePanel, 140);  // the panel's frames are the pilot's own
    EXPECT_EQ(ActiveIndex(), 2);
    engine::Input::SetSource(input);
}

}  // namespace
}  // namespace flowtest
