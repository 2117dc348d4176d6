// Level 1's end as a player sees it, rendered offscreen: the crowd merging into the
// mega unit, the fight with both health bars, and the finish view. The run is played
// headless by the bot up to the moment, then a few frames are drawn.
//
// SWL_KEEP_PNG=<folder> keeps the frames (merge.png, fight-*.png, fall-*.png, finish*.png).
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "support/TestSupport.h"

#include "engine/animation/Animator.h"
#include "engine/cameras/Camera.h"
#include "engine/cameras/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/gl/Context.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/crowd/CameraController.h"
#include "game/crowd/Main.h"
#include "game/crowd/PlayerController.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/flow/StartMenu.h"
#include "game/framework/MonoDI.h"
#include "game/framework/MutantSignal.h"
#include "game/framework/SignalBus.h"
#include "game/sim/AutoPilot.h"
#include "game/track/Mutant.h"
#include "support/Pixels.h"

namespace {

using engine::Vector3;

constexpr int kWidth = 270, kHeight = 480;  // a phone held upright

using testsupport::Rgb;

/// A lit or shaded pixel of a material's colour: its tint points the same way as the colour's.
bool SameHue(const Rgb& p, const engine::Color& c) {
    const float pm = (p.r + p.g + p.b) / 3.0f;
    const Vector3 pd(p.r - pm, p.g - pm, p.b - pm);
    const float cm = (c.r + c.g + c.b) / 3.0f;
    const Vector3 cd(c.r - cm, c.g - cm, c.b - cm);
    const float lp = glm::length(pd), lc = glm::length(cd);
    return lp > 25 && lc > 0 && glm::dot(pd, cd) / (lp * lc) > 0.93f;
}

/// Pixels inside a screen rectangle (pixels from the bottom left) that match.
int CountIn(const engine::gl::Bitmap& img, float x0, float y0, float x1, float y1,
            const std::function<bool(const Rgb&)>& match) {
    int n = 0;
    for (int y = std::max(0, int(y0)); y < std::min(img.height, int(std::ceil(y1))); ++y)
        for (int x = std::max(0, int(x0)); x < std::min(img.width, int(std::ceil(x1))); ++x)
            if (match(testsupport::PixelAt(img, x, y)))
                ++n;
    return n;
}

engine::Color ColourOf(engine::GameObject* go) {
    if (auto* body = go->GetComponentInChildren<engine::BodyRenderer>())
        if (const auto& m = body->DrawMaterial())
            return m->GetColor();
    return engine::Color::White();
}

/// A rectangle on screen, in pixels from the bottom left.
struct ScreenRect {
    float x0, y0, x1, y1;
    float Area() const { return (x1 - x0) * (y1 - y0); }
};

/// One run of level 1 (or of the scene at `scene` in the list) by the bot, headless until `moment`
/// holds, then drawn.
class Level1Run {
  public:
    explicit Level1Run(engine::gl::OffscreenContext& context, bool pickWorse = false,
                       const char* scene = "scenes/Level1.json")
        : context_(context), world(engine::WorldSettings{testsupport::SourcePath("assets"), 5}) {
        engine::Input::Reset();
        EXPECT_TRUE(world.LoadSceneList());
        AutoPilot::Install()->pickWorse = pickWorse;
        const auto& list = world.SceneList();
        const int index = static_cast<int>(std::find(list.begin(), list.end(), scene) - list.begin());
        EXPECT_LT(index, static_cast<int>(list.size())) << scene;
        EXPECT_TRUE(world.LoadSceneNow(list.at(static_cast<std::size_t>(index)), index));
        pc = world.FindObjectOfType<PlayerController>();
        boss = world.FindObjectOfType<Mutant>();
        SignalBus& bus = MonoDI::Instance()->GetSignalBus();
        bus.Sub(this, &Level1Run::OnMutant);
        bus.Sub(this, &Level1Run::OnFinish);
        bus.Sub(this, &Level1Run::OnStart);
    }
    ~Level1Run() {
        if (renderer_)
            renderer_->ReleaseGl();
        engine::Input::SetSource(nullptr);
        world.NewScene();
        engine::Input::Reset();
    }

    bool RunUntil(const std::function<bool()>& moment, int limit = 60 * 120) {
        for (int i = 0; i < limit && !moment(); ++i)
            Tick();
        return moment();
    }
    void Tick() {
        if (renderer_)
            context_.MakeCurrent();
        world.Tick(1.0f / 60.0f);
    }
    /// Draws a few frames (the bodies take their poses) and returns the last.
    engine::gl::Bitmap Draw(const char* name) {
        renderer_ = &world.GetSystem<engine::gl::SceneRenderer>();
        // The checks look at the view of the level; its screens (HUD, level-end panel) would
        // cover it.
        if (engine::GameObject* ui = world.Find("LevelUi"))
            ui->SetActive(false);
        for (int i = 0; i < 3; ++i)
            Tick();
        engine::gl::Bitmap img = context_.ReadPixels();
        if (const char* keep = std::getenv("SWL_KEEP_PNG"))
            engine::gl::WritePng(std::string(keep) + "/" + name, img);
        return img;
    }

    void OnMutant(const MutantSignal& s) {
        if (!s.isDied && !engaged) {
            engaged = true;
            crowdAtBoss = pc->GetCountUnits();
        }
        beaten = beaten || s.isDied;
    }
    void OnStart(const StartMenu::OnStartLevel&) {
        if (!started) {
            started = true;
            startTime = world.GetTime().time;
        }
    }
    void OnFinish(const FinishLevelHandler::FinishSignal& s) {
        if (!ended) {
            ended = true;
            won = s.IsWin;
            endTime = world.GetTime().time;
        }
    }

    engine::gl::OffscreenContext& context_;
    engine::World world;
    engine::gl::SceneRenderer* renderer_ = nullptr;
    PlayerController* pc = nullptr;
    Mutant* boss = nullptr;
    bool engaged = false, beaten = false, ended = false, won = false, started = false;
    double startTime = 0;
    int crowdAtBoss = 0;
    double endTime = 0;
};

class BossScreenshots : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        if (!context.Create(kWidth, kHeight))
            GTEST_SKIP() << "no offscreen GL context on this machine: " << context.Error();
    }
    void TearDown() override { engine::Log::SetEcho(true); }
    engine::gl::OffscreenContext context;
};

/// Share of the living units whose feet are inside the view.
float InView(engine::World& world) {
    engine::Camera* cam = engine::Camera::Main();
    int inView = 0, alive = 0;
    for (Unit* u : world.FindObjectsOfType<Unit>()) {
        ++alive;
        const Vector3 v = cam->WorldToViewportPoint(u->GetTransform()->GetPosition());
        inView += (v.z > 0 && v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1) ? 1 : 0;
    }
    return alive ? static_cast<float>(inView) / static_cast<float>(alive) : 0.0f;
}

TEST_F(BossScreenshots, TheRunningViewShowsTheWholeCrowdAndTheRoadAhead) {
    Level1Run run(context);
    // Past the first gates, with a crowd of some size.
    ASSERT_TRUE(run.RunUntil([&] { return run.started && run.world.GetTime().time > run.startTime + 9.0; }));
    const engine::gl::Bitmap img = run.Draw("run.png");
    EXPECT_GT(run.pc->GetCountUnits(), 20);
    EXPECT_GE(InView(run.world), 0.95f);
    // The lead is in the lower half, so the road ahead fills the upper half.
    const Vector3 lead =
        engine::Camera::Main()->WorldToViewportPoint(run.pc->GetMain()->GetTransform()->GetPosition());
    EXPECT_LT(lead.y, 0.6f);
    EXPECT_GT(lead.y, 0.2f);
    (void)img;
}

/// The view the rig shows now (its animation state), and for how long it has shown it.
struct ViewClock {
    std::string state;
    double since = 0;
    void Update(engine::World& world) {
        auto* controller = world.FindObjectOfType<CameraController>();
        const std::string now = controller ? controller->GetAnimator()->GetCurrentStateName() : "";
        if (now != state) {
            state = now;
            since = world.GetTime().time;
        }
    }
};

struct Phase {
    const char* state;  ///< the rig's animation state
    const char* live;   ///< the virtual camera it makes live
    double after;       ///< seconds into the phase
    const char* png;
};

class PhaseViews : public BossScreenshots, public ::testing::WithParamInterface<Phase> {};

TEST_P(PhaseViews, TheCrowdIsInViewInEachPhase) {
    const Phase phase = GetParam();
    // The hand-made level has an enemy platform and a jump.
    Level1Run run(context, false, "scenes/Level7.json");
    ViewClock clock;
    ASSERT_TRUE(run.RunUntil([&] {
        clock.Update(run.world);
        return clock.state == phase.state && run.world.GetTime().time >= clock.since + phase.after;
    })) << "the run never showed "
        << phase.state;
    run.Draw(phase.png);
    auto* brain = engine::Camera::Main()->GetComponent<engine::CameraBrain>();
    ASSERT_NE(brain->LiveCamera(), nullptr);
    EXPECT_EQ(brain->LiveCamera()->GetGameObject()->GetName(), phase.live);
    EXPECT_GE(InView(run.world), 0.9f);
}

INSTANTIATE_TEST_SUITE_P(Level1, PhaseViews,
                         ::testing::Values(Phase{"Fight", "CM Fight", 0.8, "platform.png"},
                                           Phase{"Main", "CM Jump", 0.5, "jump.png"}));

TEST_F(BossScreenshots, TheMergeShowsTheGrowingMegaUnitBeforeTheBoss) {
    Level1Run run(context);
    ASSERT_TRUE(run.RunUntil([&] { return run.engaged && run.pc->GetCountUnits() * 2 < run.crowdAtBoss; }));
    const engine::gl::Bitmap img = run.Draw("merge.png");
    engine::Camera* cam = engine::Camera::Main();
    Unit* mega = PlayerController::_lastUnit.Get();
    ASSERT_NE(mega, nullptr);
    EXPECT_GT(mega->GetTransform()->GetLocalScale().x, 1.3f);

    // The mega unit in its own colour where it stands, larger than any unit of the crowd.
    const float s = mega->GetTransform()->GetLocalScale().y;
    const Vector3 feet = cam->WorldToScreenPoint(mega->GetTransform()->GetPosition());
    const Vector3 head =
        cam->WorldToScreenPoint(mega->GetTransform()->GetPosition() + Vector3(0, 0.7f * s, 0));
    const float h = head.y - feet.y;
    EXPECT_GT(h, 20) << "the mega unit is too small to see";
    const engine::Color colour = ColourOf(mega->GetGameObject());
    const int body = CountIn(img, feet.x - h * 0.4f, feet.y, feet.x + h * 0.4f, head.y,
                             [&](const Rgb& p) { return SameHue(p, colour); });
    EXPECT_GT(body, h * h * 0.08f);
    // The units still on their way are in view.
    EXPECT_GE(InView(run.world), 0.9f);
    // And the boss ahead, in its colour.
    const Vector3 bossAt =
        cam->WorldToViewportPoint(run.boss->GetTransform()->GetPosition() + Vector3(0, 1.5f, 0));
    EXPECT_TRUE(bossAt.z > 0 && bossAt.x > 0.1f && bossAt.x < 0.9f && bossAt.y > 0.1f && bossAt.y < 0.95f)
        << bossAt.x << "," << bossAt.y;
}

/// Where a body (the bounds of its posed parts) shows on screen.
ScreenRect BodyOnScreen(const engine::Camera& cam, engine::GameObject* go) {
    const auto* renderer = go->GetComponentInChildren<engine::BodyRenderer>();
    const engine::Bounds b = renderer ? renderer->GetBounds() : engine::Bounds{};
    ScreenRect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                             (i & 4) ? b.max.z : b.min.z);
        const Vector3 p = cam.WorldToScreenPoint(corner);
        r = {std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
    }
    return r;
}
/// Where a bar (its backing image, the whole bar) shows on screen.
ScreenRect BarOnScreen(const engine::Camera& cam, engine::GameObject* canvas) {
    const auto* back = canvas->GetComponentInChildren<engine::Image>();
    const engine::Rect r = back->GetComponent<engine::RectTransform>()->GetScreenRect(&cam);
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}
bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}
std::string Describe(const ScreenRect& r) {
    return "(" + std::to_string(int(r.x0)) + "," + std::to_string(int(r.y0)) + ")-(" +
           std::to_string(int(r.x1)) + "," + std::to_string(int(r.y1)) + ")";
}
bool White(const Rgb& p) {
    return p.r > 200 && p.g > 200 && p.b > 200;
}

struct View {
    const char* name;
    int width, height;
    const char* scene;
};

/// The boss fight and its end as held upright and held sideways.
class BossViews : public ::testing::TestWithParam<View> {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        if (!context.Create(GetParam().width, GetParam().height))
            GTEST_SKIP() << "no offscreen GL context on this machine: " << context.Error();
    }
    void TearDown() override { engine::Log::SetEcho(true); }
    std::string Png(const char* what) const { return std::string(what) + "-" + GetParam().name + ".png"; }
    static constexpr int kLimit = 60 * 300;  // the longest level reaches its boss within five minutes
    engine::gl::OffscreenContext context;
};

TEST_P(BossViews, TheFightShowsBothBarsWithTheirNumbersClearOfBothBodies) {
    const int w = GetParam().width, h = GetParam().height;
    Level1Run run(context, false, GetParam().scene);
    ASSERT_TRUE(run.RunUntil(
        [&] {
            return run.pc->GetCanvas()->ActiveSelf() && run.boss->GetHealth() < run.boss->GetMaxHealth() &&
                   run.pc->GetImage()->GetFillAmount() < 0.9f;
        },
        kLimit));
    const engine::gl::Bitmap img = run.Draw(Png("fight").c_str());
    engine::Camera* cam = engine::Camera::Main();
    Unit* mega = PlayerController::_lastUnit.Get();
    ASSERT_NE(mega, nullptr);
    const ScreenRect megaBody = BodyOnScreen(*cam, mega->GetGameObject());
    const ScreenRect bossBody = BodyOnScreen(*cam, run.boss->GetGameObject());

    struct Bar {
        const char* who;
        ScreenRect rect;
        engine::Color fill;
        engine::Text* number;
        int health;
    };
    const Bar bars[] = {
        {"mega unit", BarOnScreen(*cam, run.pc->GetCanvas()), run.pc->GetImage()->color,
         run.pc->GetHealthText(), PlayerController::Health},
        {"boss", BarOnScreen(*cam, run.boss->GetCanvas()), run.boss->GetImage()->color,
         run.boss->GetHealthText(), static_cast<int>(std::ceil(run.boss->GetHealth()))},
    };
    for (const Bar& bar : bars) {
        SCOPED_TRACE(bar.who);
        const ScreenRect& r = bar.rect;
        ASSERT_GT(r.Area(), 40) << "the bar is too small to see";
        // Within the view.
        EXPECT_GE(r.x0, -1);
        EXPECT_LE(r.x1, w + 1);
        EXPECT_GE(r.y0, -1);
        EXPECT_LE(r.y1, h + 1);
        // Its fill shows, and part of it has drained.
        const int fill =
            CountIn(img, r.x0, r.y0, r.x1, r.y1, [&](const Rgb& p) { return SameHue(p, bar.fill); });
        EXPECT_GT(fill, r.Area() * 0.2f);
        // It carries the health as a number, drawn in white over it.
        ASSERT_NE(bar.number, nullptr);
        EXPECT_EQ(bar.number->GetText(), std::to_string(bar.health));
        EXPECT_GT(CountIn(img, r.x0, r.y0, r.x1, r.y1, White), r.Area() * 0.012f);
        // And it covers neither body.
        EXPECT_FALSE(Overlap(r, megaBody)) << Describe(r) << " over the mega unit " << Describe(megaBody);
        EXPECT_FALSE(Overlap(r, bossBody)) << Describe(r) << " over the boss " << Describe(bossBody);
    }
    EXPECT_LT(run.pc->GetImage()->GetFillAmount(), 0.95f);
    EXPECT_FALSE(Overlap(bars[0].rect, bars[1].rect));
}

TEST_P(BossViews, TheBossFallsInABurstAndStillLiesThereInTheFinishView) {
    Level1Run run(context, false, GetParam().scene);
    ASSERT_TRUE(run.RunUntil([&] { return run.beaten; }, kLimit));
    // The fall: a burst of sparks and a beat of the camera.
    auto* brain = engine::Camera::Main()->GetComponent<engine::CameraBrain>();
    run.Tick();
    EXPECT_TRUE(brain->IsBeating());
    auto* burst = run.boss->GetTransform()->Find("DeathBurst");
    ASSERT_NE(burst, nullptr);
    EXPECT_GT(burst->GetGameObject()->GetComponent<engine::ParticleSystem>()->ParticleCount(), 30);
    const engine::gl::Bitmap fall = run.Draw(Png("fall").c_str());
    const ScreenRect at = BodyOnScreen(*engine::Camera::Main(), run.boss->GetGameObject());
    const int sparks = CountIn(fall, at.x0 - 20, at.y0 - 20, at.x1 + 20, at.y1 + 20,
                               [](const Rgb& p) { return p.r > 200 && p.g > 150 && p.b < 140; });
    EXPECT_GT(sparks, 20) << "no burst where the boss falls";

    ASSERT_TRUE(run.RunUntil([&] { return run.ended && run.world.GetTime().time > run.endTime + 2.5; }));
    ASSERT_TRUE(run.won);
    const engine::gl::Bitmap img = run.Draw(Png("finish").c_str());
    engine::Camera* cam = engine::Camera::Main();
    // Lying on the floor, not sunk through it: its body is low and wide, and above the ground.
    const engine::Bounds b =
        run.boss->GetGameObject()->GetComponentInChildren<engine::BodyRenderer>()->GetBounds();
    const float ground = run.boss->GetTransform()->GetPosition().y;
    EXPECT_GT(b.max.y, ground + 0.3f);
    EXPECT_LT(b.max.y, ground + 1.6f * run.boss->GetSize());
    EXPECT_GT(b.min.y, ground - 0.1f);
    // In the winner's view, in its colour.
    const Vector3 mid = cam->WorldToViewportPoint(b.Center());
    EXPECT_TRUE(mid.z > 0 && mid.x > 0.02f && mid.x < 0.98f && mid.y > 0.05f && mid.y < 0.95f)
        << mid.x << "," << mid.y;
    const ScreenRect body = BodyOnScreen(*cam, run.boss->GetGameObject());
    const engine::Color colour = ColourOf(run.boss->GetGameObject());
    EXPECT_GT(
        CountIn(img, body.x0, body.y0, body.x1, body.y1, [&](const Rgb& p) { return SameHue(p, colour); }),
        body.Area() * 0.1f);
}

// Level 1's boss as pre-built, and level 12's, the largest, in a colour of its own.
INSTANTIATE_TEST_SUITE_P(Levels, BossViews,
                         ::testing::Values(View{"portrait", 360, 640, "scenes/Level1.json"},
                                           View{"landscape", 640, 360, "scenes/Level1.json"},
                                           View{"portrait12", 360, 640, "scenes/Level12.json"},
                                           View{"landscape12", 640, 360, "scenes/Level12.json"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BossScreenshots, TheFinishViewShowsTheWinnerInTheMiddle) {
    Level1Run run(context);
    ASSERT_TRUE(run.RunUntil([&] { return run.ended && run.world.GetTime().time > run.endTime + 2.5; }));
    ASSERT_TRUE(run.won);
    const engine::gl::Bitmap img = run.Draw("finish.png");
    engine::Camera* cam = engine::Camera::Main();
    auto* brain = cam->GetComponent<engine::CameraBrain>();
    ASSERT_NE(brain->LiveCamera(), nullptr);
    EXPECT_EQ(brain->LiveCamera()->GetGameObject()->GetName(), "CM Finish");
    Unit* mega = PlayerController::_lastUnit.Get();
    ASSERT_NE(mega, nullptr);
    const float s = mega->GetTransform()->GetLocalScale().y;
    const Vector3 mid =
        cam->WorldToViewportPoint(mega->GetTransform()->GetPosition() + Vector3(0, 0.35f * s, 0));
    EXPECT_GT(mid.x, 0.3f);
    EXPECT_LT(mid.x, 0.7f);
    EXPECT_GT(mid.y, 0.2f);
    EXPECT_LT(mid.y, 0.7f);
    const Vector3 feet = cam->WorldToScreenPoint(mega->GetTransform()->GetPosition());
    const Vector3 head =
        cam->WorldToScreenPoint(mega->GetTransform()->GetPosition() + Vector3(0, 0.7f * s, 0));
    const float h = head.y - feet.y;
    EXPECT_GT(h, kHeight * 0.15f) << "the winner should fill a good part of the view";
    const engine::Color colour = ColourOf(mega->GetGameObject());
    const int body = CountIn(img, feet.x - h * 0.4f, feet.y, feet.x + h * 0.4f, head.y,
                             [&](const Rgb& p) { return SameHue(p, colour); });
    EXPECT_GT(body, h * h * 0.08f);
}

TEST_F(BossScreenshots, TheLossViewShowsTheBossThatWon) {
    Level1Run run(context, true);
    ASSERT_TRUE(run.RunUntil([&] { return run.ended && run.world.GetTime().time > run.endTime + 2.5; }));
    ASSERT_FALSE(run.won);
    ASSERT_TRUE(run.engaged);
    const engine::gl::Bitmap img = run.Draw("loss.png");
    engine::Camera* cam = engine::Camera::Main();
    EXPECT_EQ(cam->GetComponent<engine::CameraBrain>()->LiveCamera()->GetGameObject()->GetName(),
              "CM Finish");
    engine::Transform* boss = run.boss->GetTransform();
    const Vector3 mid = cam->WorldToViewportPoint(boss->GetPosition() + Vector3(0, 1.2f, 0));
    EXPECT_GT(mid.x, 0.25f);
    EXPECT_LT(mid.x, 0.75f);
    EXPECT_GT(mid.y, 0.15f);
    EXPECT_LT(mid.y, 0.75f);
    const Vector3 feet = cam->WorldToScreenPoint(boss->GetPosition());
    const Vector3 head = cam->WorldToScreenPoint(boss->GetPosition() + Vector3(0, 2.6f, 0));
    const float h = head.y - feet.y;
    const engine::Color colour = ColourOf(run.boss->GetGameObject());
    const int body = CountIn(img, feet.x - h * 0.4f, feet.y, feet.x + h * 0.4f, head.y,
                             [&](const Rgb& p) { return SameHue(p, colour); });
    EXPECT_GT(body, h * h * 0.05f);
}

}  // namespace
