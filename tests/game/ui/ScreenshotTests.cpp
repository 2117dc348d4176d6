// The level as a player sees it, rendered offscreen in portrait (720x1280) and landscape
// (1280x720): the opening with the gate group ahead below the HUD, a level-up with its text over
// the crowd, and the settings panel over a run that stands still. Each is checked by its pixels;
// SWL_KEEP_PNG=<folder> keeps the pictures.
#include <cstdlib>
#include <functional>

#include "UiFixtures.h"
#include "engine/cameras/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/gl/Bitmap.h"
#include "engine/gl/Context.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/ui/Graphic.h"
#include "game/crowd/Main.h"
#include "game/crowd/Player.h"
#include "game/crowd/PlayerController.h"
#include "game/sim/AutoPilot.h"
#include "game/track/BonusBase.h"
#include "game/track/RootBonus.h"
#include "game/ui/CrowdLevelView.h"
#include "game/ui/SettingsHandler.h"
#include "support/Pixels.h"

namespace uitest {
namespace {

using testsupport::CountIn;
using testsupport::Rgb;

bool White(Rgb c) {
    return c.r > 225 && c.g > 225 && c.b > 225;
}
bool Light(Rgb c) {
    return c.r > 170 && c.g > 170 && c.b > 170;
}
bool Gold(Rgb c) {
    return c.r > 220 && c.g > 160 && c.b < 120;
}

struct Size {
    int w, h;
    std::string Name() const { return std::to_string(w) + "x" + std::to_string(h); }
};

class Screens : public LevelTest, public ::testing::WithParamInterface<Size> {
  protected:
    void SetUp() override {
        if (!context.Create(GetParam().w, GetParam().h))
            GTEST_SKIP() << "no offscreen GL context on this machine: " << context.Error();
    }
    void TearDown() override {
        if (world)
            if (auto* renderer = world->FindSystem<engine::gl::SceneRenderer>())
                renderer->ReleaseGl();
    }
    void Open(int level) { Load(level, GetParam().w, GetParam().h); }
    /// The picture of the next frame. The renderer joins the world for the picture alone (and
    /// draws every frame from then on), so the run up to it costs no drawing.
    engine::gl::Bitmap Picture(const std::string& name) {
        // Two frames: what only a drawn world keeps up to date (bone poses) is then current.
        world->GetSystem<engine::gl::SceneRenderer>();
        Frame(2);
        engine::gl::Bitmap img = context.ReadPixels();
        if (const char* dir = std::getenv("SWL_KEEP_PNG"))
            engine::gl::WritePng(std::string(dir) + "/" + name + "-" + GetParam().Name() + ".png", img);
        return img;
    }
    float HudBottom() const {
        float bottom = static_cast<float>(GetParam().h);
        for (const char* path : {"Hud/LevelCaption", "Hud/Progress", "Hud/Money/MoneyPanel",
                                 "Hud/CrowdLevel/CoinBar", "Settings/SettingsButton"})
            bottom = std::min(bottom, ScreenRect(path).y);
        return bottom;
    }

    engine::gl::OffscreenContext context;
};

TEST_P(Screens, TheOpeningShowsTheGateGroupAheadBelowTheHud) {
    Open(1);
    auto bot = AutoPilot::Install();
    ASSERT_TRUE(Until([&] { return Shown("Hud/Money/MoneyPanel"); }, 120));
    Frame(28);
    const engine::gl::Bitmap img = Picture("opening");
    const engine::Camera* cam = engine::Camera::Main();
    auto* pc = world->FindObjectOfType<PlayerController>();
    const RootBonus* next = nullptr;
    float nearest = 1e9f;
    for (RootBonus* g : world->FindObjectsOfType<RootBonus>()) {
        const float z =
            pc->GetMain()->GetTransform()->InverseTransformPoint(g->GetTransform()->GetPosition()).z;
        if (z > 0.5f && z < nearest) {
            nearest = z;
            next = g;
        }
    }
    ASSERT_NE(next, nullptr);
    EXPECT_GT(nearest, 1.5f * 4) << "the group is still a second and a half ahead";
    const float hud = HudBottom();
    for (const auto& gate : next->Gates()) {
        const auto* text = gate->GetGameObject()->GetComponentInChildren<engine::Text>();
        ASSERT_NE(text, nullptr);
        const engine::Rect r = text->GetComponent<engine::RectTransform>()->GetScreenRect(cam);
        EXPECT_LE(r.y + r.height, hud) << "a gate's label under the HUD";
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.x + r.width, GetParam().w);
        EXPECT_GT(CountIn(img, r, White), 30) << "the label " << text->GetText() << " is drawn";
    }
}

TEST_P(Screens, ALevelUpShowsItsTextOverTheCrowd) {
    Open(1);
    auto bot = AutoPilot::Install();
    ASSERT_TRUE(Until([&] { return Player::LVL() >= 1; }, 60 * 60));
    Frame(6);  // popped in
    auto* view = world->FindObjectOfType<CrowdLevelView>();
    ASSERT_TRUE(view->PopupShown());
    const engine::gl::Bitmap img = Picture("level-up");
    const engine::Rect popup = ScreenRect("Hud/CrowdLevel/LevelUp");
    EXPECT_GT(CountIn(img, popup, Gold), 300) << "the gold text";
    EXPECT_LT(popup.y + popup.height, HudBottom() + popup.height * 0.5f)
        << "the text is not lost under the HUD";
    // The bar on the HUD: its gold fill and its count.
    EXPECT_GT(CountIn(img, ScreenRect("Hud/CrowdLevel/CoinBar/Coin"), Gold), 100);
    EXPECT_GT(CountIn(img, ScreenRect("Hud/CrowdLevel/CoinBar/Count"), Light), 20);
}

TEST_P(Screens, TheSettingsPanelStandsOverARunThatDoesNotMove) {
    Open(1);
    Start();
    Frame(40);
    Tap(ScreenRect("Settings/SettingsButton").Center());
    ASSERT_TRUE(world->FindObjectOfType<SettingsHandler>()->IsOpen());
    const engine::gl::Bitmap first = Picture("settings");
    Frame(45);
    const engine::gl::Bitmap later = context.ReadPixels();
    ASSERT_EQ(first.rgba.size(), later.rgba.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < first.rgba.size(); ++i)
        changed += first.rgba[i] != later.rgba[i];
    EXPECT_EQ(changed, 0u) << "something moved under the open panel";
    const engine::Rect panel = ScreenRect("Settings/SettingsPanel");
    EXPECT_GT(CountIn(first, panel, White), static_cast<int>(panel.width * panel.height * 0.3f))
        << "the panel";
}

INSTANTIATE_TEST_SUITE_P(Orientations, Screens, ::testing::Values(Size{720, 1280}, Size{1280, 720}),
                         [](const ::testing::TestParamInfo<Size>& i) {
                             return i.param.w < i.param.h ? "Portrait" : "Landscape";
                         });

}  // namespace
}  // namespace uitest
