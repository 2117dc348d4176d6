// The running view and the HUD together: while the crowd runs, the gate group ahead is readable in
// the open part of the screen, below the HUD, for long enough to choose a gate (1.5 s at the
// crowd's speed), in portrait and in landscape.
#include <algorithm>
#include <cmath>
#include <map>

#include "UiFixtures.h"
#include "engine/cameras/Camera.h"
#include "engine/cameras/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/crowd/Main.h"
#include "game/crowd/PlayerController.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/framework/TurnSignal.h"
#include "game/sim/AutoPilot.h"
#include "game/track/BonusBase.h"
#include "game/track/RootBonus.h"

namespace uitest {
namespace {

constexpr double kChoosingTime = 1.5;  // seconds a player needs to read a group and steer
constexpr float kRunSpeed = 4;         // the crowd's running speed (prefabs/Crowd.json)
constexpr float kMinHeight = 0.02f;    // a readable label's height, as a share of the screen's
// Frames after a bend in which the view still swings round behind the crowd's long column.
constexpr int kSwingFrames = 120;

/// The lowest edge (pixels from the bottom) of the HUD's pieces on screen during play.
float HudBottom(const LevelTest& t) {
    float bottom = static_cast<float>(engine::Screen::Height());
    for (const char* path : {"Hud/LevelCaption", "Hud/Progress", "Hud/Money/MoneyPanel",
                             "Hud/CrowdLevel/CoinBar", "Settings/SettingsButton"})
        bottom = std::min(bottom, t.ScreenRect(path).y);
    return bottom;
}

/// Every gate label of the group wholly on screen below the HUD, and tall enough to read.
bool Readable(const RootBonus& group, const engine::Camera& cam, float hud) {
    const float w = static_cast<float>(engine::Screen::Width()),
                h = static_cast<float>(engine::Screen::Height());
    int labels = 0;
    for (const auto& g : group.Gates())
        if (const BonusBase* gate = g.Get())
            if (const auto* text = gate->GetGameObject()->GetComponentInChildren<engine::Text>()) {
                const engine::Rect r = text->GetComponent<engine::RectTransform>()->GetScreenRect(&cam);
                if (r.x < 0 || r.x + r.width > w || r.y < 0 || r.y + r.height > hud ||
                    r.height < kMinHeight * h)
                    return false;
                ++labels;
            }
    return labels > 0;
}

struct Reading {
    /// Seconds each gate group was readable before the crowd reached it, in track order.
    std::vector<double> seconds;
    /// Frames of the running view in which the group ahead was within choosing distance but not
    /// readable.
    int unreadableNear = 0, nearFrames = 0;
};

class RunView : public LevelTest {
  protected:
    Reading Play(int level, int w, int h) {
        Reading out;
        Load(level, w, h);
        auto bot = AutoPilot::Install();
        Frame(2);
        auto* pc = world->FindObjectOfType<PlayerController>();
        auto* rig = world->FindObjectOfType<engine::CameraStateDrivenRig>();
        if (!pc || !rig)
            return out;
        std::vector<engine::Ref<RootBonus>> groups;
        for (RootBonus* g : world->FindObjectsOfType<RootBonus>())
            groups.emplace_back(g);
        struct Turns {
            int lastFrame = -1000, frame = 0;
            void On(const TurnSignal&) { lastFrame = frame; }
        } turns;
        MonoDI::Instance()->GetSignalBus().Sub(&turns, &Turns::On);
        std::map<const RootBonus*, double> readable;
        std::vector<const RootBonus*> order;
        for (int frame = 0; frame < 60 * 120 && pc->GetMain(); ++frame) {
            turns.frame = frame;
            Frame();
            const engine::Camera* cam = engine::Camera::Main();
            if (!cam || !Shown("Hud/Money/MoneyPanel"))
                continue;
            const RootBonus* next = nullptr;
            float ahead = 1e9f;
            for (const auto& r : groups)
                if (const RootBonus* g = r.Get()) {
                    // Ahead on the crowd's own stretch of track: after a bend, groups of another
                    // stretch may lie ahead too, far to one side.
                    const engine::Vector3 local = pc->GetMain()->GetTransform()->InverseTransformPoint(
                        g->GetTransform()->GetPosition());
                    if (local.z > 0.3f && local.z < ahead && std::abs(local.x) < 6) {
                        ahead = local.z;
                        next = g;
                    }
                }
            if (!next) {
                if (!order.empty())
                    break;  // past the last group
                continue;
            }
            if (order.empty() || order.back() != next)
                order.push_back(next);
            const bool ok = Readable(*next, *cam, HudBottom(*this));
            readable[next] += ok ? 1.0 / 60.0 : 0.0;
            const engine::VirtualCamera* live = rig->LiveChild();
            if (live && live->GetGameObject()->GetName() == "CM Run" && !rig->IsBlending() &&
                frame > turns.lastFrame + kSwingFrames && ahead < kChoosingTime * kRunSpeed + 0.3f) {
                ++out.nearFrames;
                out.unreadableNear += ok ? 0 : 1;
            }
        }
        for (const RootBonus* g : order)
            out.seconds.push_back(readable[g]);
        return out;
    }
};

TEST_F(RunView, EveryGateGroupOfTheOpeningIsReadableBelowTheHudForASecondAndAHalf) {
    for (const auto& [w, h] : {std::pair{720, 1280}, std::pair{1280, 720}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Reading r = Play(1, w, h);
        ASSERT_GE(r.seconds.size(), 2u);
        for (std::size_t i = 0; i < r.seconds.size(); ++i)
            EXPECT_GE(r.seconds[i], kChoosingTime) << "group " << i << " of the level";
        EXPECT_EQ(r.unreadableNear, 0) << "of " << r.nearFrames;
    }
}

// In any level, wherever the running view is live and settled, a group within a second and a half
// of the crowd can be read (a group right behind a landing is met out of the running view, one
// right behind a bend while the view swings round).
TEST_F(RunView, InEveryLevelTheRunningViewShowsTheGroupAheadBelowTheHud) {
    Load(1);
    const int levels = std::min(world->SceneCountInBuildSettings() - 1, 12);
    for (int level = 2; level <= levels; ++level) {
        const auto [w, h] = level % 2 ? std::pair{1280, 720} : std::pair{720, 1280};
        SCOPED_TRACE("level " + std::to_string(level) + " " + std::to_string(w) + "x" + std::to_string(h));
        const Reading r = Play(level, w, h);
        EXPECT_GT(r.nearFrames, 0);
        EXPECT_EQ(r.unreadableNear, 0) << "of " << r.nearFrames;
    }
}

}  // namespace
}  // namespace uitest
