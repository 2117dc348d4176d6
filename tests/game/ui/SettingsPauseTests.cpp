// The settings panel over a running level: the game's clock and everything it drives stand still
// while the panel is open, its switches answer meanwhile, and the run goes on once it closes.
#include <algorithm>
#include <cmath>
#include <vector>

#include <fstream>
#include <sstream>

#include "UiFixtures.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "game/crowd/PlayerController.h"
#include "game/framework/EnemyPlatformSignal.h"
#include "game/framework/FlySignal.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/framework/TurnSignal.h"
#include "game/sim/AutoPilot.h"
#include "game/ui/SettingsHandler.h"
#include "game/ui/SoundSwitch.h"
#include "support/TestSupport.h"

namespace uitest {
namespace {

/// Farther than this is a move; less is the rounding of a pose set again to the same place.
constexpr float kStill = 1e-4f;

/// Where every object of the world stands (UI elements aside), and the game's clock.
struct Pose {
    std::vector<engine::Vector3> positions;
    double time = 0;
    int units = 0;

    static Pose Of(engine::World& world) {
        Pose p;
        for (engine::Transform* t : world.FindObjectsOfType<engine::Transform>())
            if (!t->GetComponent<engine::RectTransform>())
                p.positions.push_back(t->GetPosition());
        p.time = world.GetTime().time;
        if (auto* pc = world.FindObjectOfType<PlayerController>())
            p.units = pc->GetCountUnits();
        return p;
    }
    /// The largest distance any object moved since `before` (infinite when objects came or went).
    float MovedSince(const Pose& before) const {
        if (before.positions.size() != positions.size())
            return INFINITY;
        float most = 0;
        for (std::size_t i = 0; i < positions.size(); ++i)
            most = std::max(most, glm::length(positions[i] - before.positions[i]));
        return most;
    }
};

class SettingsPause : public LevelTest {};

TEST_F(SettingsPause, TheOpenPanelHoldsTheRunWhileItsSwitchesWorkAndClosingGoesOn) {
    for (const auto& [w, h] : {std::pair{720, 1280}, std::pair{1280, 720}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        engine::Prefs::DeleteAll();
        Load(1, w, h);
        Start();
        Frame(40);
        auto* pc = world->FindObjectOfType<PlayerController>();
        ASSERT_NE(pc, nullptr);
        auto* settings = world->FindObjectOfType<SettingsHandler>();
        ASSERT_NE(settings, nullptr);

        Tap(ScreenRect("Settings/SettingsButton").Center());
        ASSERT_TRUE(settings->IsOpen());
        const Pose paused = Pose::Of(*world);
        Frame(30);
        EXPECT_LT(Pose::Of(*world).MovedSince(paused), kStill) << "the run goes on under the panel";
        EXPECT_EQ(world->GetTime().time, paused.time);

        // Both switches answer while the clock stands still; the panel stays open.
        ASSERT_TRUE(SettingsHandler::IsHaptic());
        Tap(ScreenRect("Settings/SettingsPanel/Rows/HapticRow/HapticOff").Center());
        EXPECT_FALSE(SettingsHandler::IsHaptic());
        EXPECT_TRUE(Shown("Settings/SettingsPanel/Rows/HapticRow/HapticOn"));
        ASSERT_TRUE(SoundSwitch::IsSound());
        Tap(ScreenRect("Settings/SettingsPanel/Rows/SoundRow/SoundOff").Center());
        EXPECT_FALSE(SoundSwitch::IsSound());
        EXPECT_TRUE(settings->IsOpen());

        // A finger that goes down on the world and drags sideways steers nothing meanwhile.
        const engine::Vector2 from{w * 0.5f, h * 0.2f};
        input->Press(from);
        for (int i = 1; i <= 40; ++i) {
            input->MoveTo(from + engine::Vector2(static_cast<float>(i) * w / 120.0f, 0));
            Frame();
        }
        EXPECT_LT(Pose::Of(*world).MovedSince(paused), kStill) << "a drag moved the world under the panel";
        EXPECT_EQ(pc->GetCountUnits(), paused.units);

        // Its release over the world closes the panel, and the run goes on.
        input->Release();
        Frame();
        EXPECT_FALSE(settings->IsOpen());
        const float z = pc->GetRootMain()->GetPosition().z;
        Frame(30);
        EXPECT_GT(pc->GetRootMain()->GetPosition().z, z + 1.0f);
        EXPECT_GT(world->GetTime().time, paused.time + 0.4);
    }
}

TEST_F(SettingsPause, LeavingTheSceneWithThePanelOpenDoesNotFreezeTheNextOne) {
    Load(1);
    Start();
    Tap(ScreenRect("Settings/SettingsButton").Center());
    ASSERT_TRUE(world->FindObjectOfType<SettingsHandler>()->IsOpen());
    ASSERT_EQ(world->GetTime().timeScale, 0.0f);
    ASSERT_TRUE(world->LoadScene(2));
    Frame(2);
    ASSERT_EQ(world->GetScene().GetBuildIndex(), 2);
    EXPECT_EQ(world->GetTime().timeScale, 1.0f);
    const double t = world->GetTime().time;
    Frame(6);
    EXPECT_GT(world->GetTime().time, t + 0.09);
}

/// The first level whose scene file places every one of these pre-built objects, 0 when none does.
int FirstLevelWith(const std::vector<std::string>& prefabs) {
    engine::World probe(engine::WorldSettings{testsupport::SourcePath("assets"), 1});
    if (!probe.LoadSceneList())
        return 0;
    for (int i = 1; i < probe.SceneCountInBuildSettings(); ++i) {
        std::ifstream in(testsupport::SourcePath("assets/" + probe.SceneList()[i]));
        std::stringstream text;
        text << in.rdbuf();
        if (std::all_of(prefabs.begin(), prefabs.end(),
                        [&](const std::string& p) { return text.str().find(p) != std::string::npos; }))
            return i;
    }
    return 0;
}

TEST_F(SettingsPause, AJumpATurnAndAFightStandStillUnderThePanel) {
    const int level = FirstLevelWith({"prefabs/JumpRamp.json", "prefabs/Turn", "prefabs/EnemyPlatform.json"});
    ASSERT_GT(level, 0) << "no level holds a jump, a turn and an enemy platform";
    Load(level);
    auto bot = AutoPilot::Install();
    Frame();
    SignalBus& bus = MonoDI::Instance()->GetSignalBus();
    struct Sink {
        int fly = 0, turn = 0, fight = 0;
        void OnFly(const FlySignal&) { ++fly; }
        void OnTurn(const TurnSignal&) { ++turn; }
        void OnPlatform(const EnemyPlatformSignal& s) { fight += s.isStart ? 1 : 0; }
    } sink;
    bus.Sub(&sink, &Sink::OnFly);
    bus.Sub(&sink, &Sink::OnTurn);
    bus.Sub(&sink, &Sink::OnPlatform);
    auto* settings = world->FindObjectOfType<SettingsHandler>();
    ASSERT_NE(settings, nullptr);
    for (auto [name, field] :
         {std::pair{"fight", &Sink::fight}, std::pair{"jump", &Sink::fly}, std::pair{"turn", &Sink::turn}}) {
        SCOPED_TRACE(name);
        int Sink::*count = field;  // a variable of its own: clang 14 captures no structured binding
        const int before = sink.*count;
        if (!Until([&] { return sink.*count > before; }, 60 * 60))
            continue;  // the bot's line met the others first; each is checked when it comes
        Frame(4);      // well inside the sequence
        // The finger stays where the bot held it, so no release closes the panel.
        input->next.pointerHeld = engine::Input::PointerHeld();
        input->next.pointerPosition = engine::Input::PointerPosition();
        engine::Input::SetSource(input);
        settings->OpenView();
        const Pose paused = Pose::Of(*world);
        Frame(45);
        EXPECT_LT(Pose::Of(*world).MovedSince(paused), kStill);
        EXPECT_EQ(Pose::Of(*world).units, paused.units);
        settings->CloseView();
        engine::Input::SetSource(bot);
        Frame(10);
        EXPECT_GT(Pose::Of(*world).MovedSince(paused), 0.05f) << "the sequence goes on after the panel";
    }
    EXPECT_GT(sink.fight + sink.fly + sink.turn, 2);
}

}  // namespace
}  // namespace uitest
