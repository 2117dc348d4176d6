// The whole loop of screens on an offscreen render, driven by scripted pointer input: the start
// tap, the run, the success panel, its button, and the next level with its number and the money
// paid, checked by pixels and by the service event log. Skips where no GL context can be made.
#include <cstdlib>
#include <functional>

#include "ScreenFixtures.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/gl/Bitmap.h"
#include "engine/gl/Context.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"

namespace flowtest {
namespace {

using engine::Rect;
using engine::Vector2;

constexpr const char* kFirstScene = R"({"objects": [
    {"id": "system", "prefab": "prefabs/System.json", "name": "System"},
    {"name": "FirstScene", "components": [{"type": "FirstScene"}]}]})";

class ScreenFlowTest : public ScreenTest {
  protected:
    void SetUp() override {
        if (!context.Create(width, height))
            GTEST_SKIP() << "no offscreen GL context on this machine: " << context.Error();
    }
    /// Share of the pixels inside a screen rectangle (pixels, origin bottom left) that match.
    /// The pixels of a screen rectangle, to compare two frames.
    std::vector<std::uint8_t> Patch(const engine::gl::Bitmap& img, const Rect& r) const {
        std::vector<std::uint8_t> out;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
                if (x >= 0 && y >= 0 && x < img.width && y < img.height)
                    out.push_back(
                        img.rgba[(static_cast<std::size_t>(img.height - 1 - y) * img.width + x) * 4]);
        return out;
    }

    /// Writes the frame as a PNG when SWL_SCREENSHOT_DIR names a folder (to look at the screens).
    void Keep(const char* name) {
        if (const char* dir = std::getenv("SWL_SCREENSHOT_DIR"))
            context.WritePng(std::string(dir) + "/" + name + ".png");
    }

    int width = 360, height = 640;
};

bool Green(Rgb c) {
    return c.g > 150 && c.r < 120 && c.b < 150;
}
bool White(Rgb c) {
    return c.r > 235 && c.g > 235 && c.b > 235;
}
bool Dark(Rgb c) {
    return c.r + c.g + c.b < 3 * 110;
}
bool Gold(Rgb c) {
    return c.r > 200 && c.g > 120 && c.b < 90;
}

TEST_F(ScreenFlowTest, StartRunPanelNextAndTheNextLevelWithItsNumberAndMoney) {
    const std::string level = ServicesScene(kScreenLevel);
    MakeWorld({kFirstScene, level, level});
    world->GetSystem<engine::gl::SceneRenderer>();
    Enter(0);
    Frame(5);
    ASSERT_EQ(ActiveIndex(), 1);
    Frame(2);

    // The start menu: its tap hint is drawn and the money panel is not.
    Keep("portrait-menu");
    engine::gl::Bitmap menu = context.ReadPixels();
    EXPECT_GT(Share(menu, ScreenRect("StartMenu/StartView/TapHint/Label"), White), 0.02);
    // The steering hint below it sits on its own dark backing: white letters over the light road
    // were hard to read.
    const Rect steer = ScreenRect("StartMenu/StartView/Steer");
    EXPECT_GT(Share(menu, steer, White), 0.01);
    EXPECT_GT(Share(menu, steer, Dark), 0.5);
    const Rect caption = ScreenRect("Hud/LevelCaption");
    const auto captionOfLevel1 = Patch(menu, caption);
    EXPECT_FALSE(Object("Hud/Money/MoneyPanel")->ActiveInHierarchy());

    Tap({180, 400});
    Frame(60);
    EXPECT_TRUE(Object("Hud/Money/MoneyPanel")->ActiveInHierarchy());
    // The fixture's win, as the boss fight ends a level.
    MonoDI::Instance()->GetSignalBus().Fire(FinishLevelHandler::FinishSignal(true, 150, true));
    Frame(60 * 2 + 70);

    Keep("portrait-success");
    engine::gl::Bitmap panel = context.ReadPixels();
    const Rect next = ScreenRect("EndPanels/Success/SuccessView/Card/SuccessButtonHolder/SuccessButton");
    EXPECT_GT(Share(panel, next, Green), 0.6);
    EXPECT_GT(Share(panel, ScreenRect("EndPanels/Success/SuccessView/Card/Earn/Amount/Coin"), Gold), 0.4);
    EXPECT_EQ(Label("EndPanels/Success/SuccessView/Card/Earn/Amount/Value"), "$150");
    EXPECT_EQ(Label("EndPanels/Success/SuccessView/Card/Level"), "Level 1");
    EXPECT_GT(Share(panel, ScreenRect("EndPanels/Success/SuccessView/Card"), White), 0.5);

    Tap(next.Center());
    Frame(3);
    ASSERT_EQ(ActiveIndex(), 2);
    EXPECT_EQ(Label("Hud/LevelCaption/Label"), "LEVEL 2");
    EXPECT_EQ(Label("Hud/Money/MoneyPanel/Amount"), "150");
    Tap({180, 400});
    Frame(20);
    Keep("portrait-level2");
    engine::gl::Bitmap play = context.ReadPixels();
    // The caption now reads another number; the money panel with its coin is drawn.
    EXPECT_NE(Patch(play, caption), captionOfLevel1);
    EXPECT_GT(Share(play, ScreenRect("Hud/Money/MoneyPanel/Coin/Face"), Gold), 0.5);
    EXPECT_GT(Share(play, ScreenRect("Hud/Money/MoneyPanel/Amount"), White), 0.015);
    EXPECT_EQ(engine::Prefs::GetInt("PlayerMoney", 0), 150);

    EXPECT_EQ(Sent(), (std::vector<std::string>{"Start:0001", "Complete:0001", "Start:0002"}));
}

// A landscape window: the settings panel opens over the run and closes on a tap outside it; a
// loss ends on the fail panel.
class LandscapeFlowTest : public ScreenFlowTest {
  protected:
    LandscapeFlowTest() {
        width = 640;
        height = 360;
    }
};

bool Orange(Rgb c) {
    return c.r > 200 && c.g > 100 && c.g < 190 && c.b < 90;
}

TEST_F(LandscapeFlowTest, SettingsOverTheRunAndTheFailPanel) {
    MakeWorld({ServicesScene(), ServicesScene(kScreenLevel)});
    world->GetSystem<engine::gl::SceneRenderer>();
    Enter(1);
    Frame(2);
    Tap({320, 200});
    Frame(20);
    const Rect button = ScreenRect("Settings/SettingsButton");
    EXPECT_GT(Share(context.ReadPixels(), ScreenRect("Settings/SettingsButton/Gear/Wheel"), White), 0.7);
    Tap(button.Center());
    Frame(2);
    Keep("landscape-settings");
    engine::gl::Bitmap open = context.ReadPixels();
    const Rect panel = ScreenRect("Settings/SettingsPanel");
    EXPECT_GT(Share(open, panel, White), 0.5);
    EXPECT_GT(Share(open, ScreenRect("Settings/SettingsPanel/Rows/HapticRow/HapticOff"), Green), 0.5);
    Tap({600, 60});
    Frame(2);
    EXPECT_LT(Share(context.ReadPixels(), panel, White), 0.2);

    MonoDI::Instance()->GetSignalBus().Fire(FinishLevelHandler::FinishSignal(false, 0, true));
    Frame(60 * 2 + 5);
    Keep("landscape-fail");
    engine::gl::Bitmap fail = context.ReadPixels();
    EXPECT_GT(Share(fail, ScreenRect("EndPanels/Fail/FailView/Card/FailButtonHolder/FailButton"), Orange),
              0.6);
    EXPECT_FALSE(Object("Settings/SettingsButton")->ActiveInHierarchy());
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Start:0001", "Fail:0001"}));
}

}  // namespace
}  // namespace flowtest
