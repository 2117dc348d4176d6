// The hand-made level (level 7) as the player sees it: a series of screenshots rendered offscreen while the
// steering bot plays (the enemy platform with both count labels, a coin ahead, the crowd in the air over the
// drop zone, the bend), each checked by its pixels. Set SWL_KEEP_PNG to a folder to keep them.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "engine/cameras/Camera.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/gl/Bitmap.h"
#include "engine/gl/Context.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/crowd/Main.h"
#include "game/crowd/PlayerController.h"
#include "game/framework/EnemyPlatformSignal.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/framework/TurnSignal.h"
#include "game/sim/AutoPilot.h"
#include "game/track/Coin.h"
#include "game/track/EnemyPlatform.h"
#include "game/track/InfoEnemy.h"
#include "game/track/InfoUnits.h"
#include "support/Pixels.h"
#include "support/TestSupport.h"

namespace {

/// Scene index of the hand-made level that holds every kind of track element.
int HandMadeLevel(const engine::World& world) {
    const auto& list = world.SceneList();
    const auto it = std::find(list.begin(), list.end(), "scenes/Level7.json");
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

constexpr int kW = 360, kH = 640;

using testsupport::CountIn;
using testsupport::Rgb;
using Match = std::function<bool(Rgb)>;

engine::Rect Around(const engine::Camera& cam, const engine::Vector3& world, float half) {
    const engine::Vector3 p = cam.WorldToScreenPoint(world);
    return {p.x - half, p.y - half, 2 * half, 2 * half};
}

/// The screen rectangle of the text label under a count label's behaviour.
engine::Rect LabelRect(const engine::Component& info, const engine::Camera& cam) {
    const auto* text = info.GetGameObject()->GetComponentInChildren<engine::Text>();
    const auto* rect = text ? text->GetComponent<engine::RectTransform>() : nullptr;
    return rect ? rect->GetScreenRect(&cam) : engine::Rect{};
}

const Match kEnemyRed = [](const Rgb& c) { return c.r > 120 && c.g < 70 && c.b < 70; };
const Match kEnemyLabel = [](const Rgb& c) { return c.r > 200 && c.g > 60 && c.g < 140 && c.b < 140; };
const Match kCrowdLabel = [](const Rgb& c) { return c.b > 200 && c.g > 150 && c.r > 100 && c.r < 190; };
const Match kCoinGold = [](const Rgb& c) { return c.r > 170 && c.g > 120 && c.b < 80; };
const Match kRoad = [](const Rgb& c) {
    return std::abs(c.r - c.g) < 25 && std::abs(c.g - c.b) < 30 && c.r > 90 && c.b > 100;
};

class Level7Shots : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Input::Reset();
        // A scratch context tells whether GL can be had here at all.
        engine::gl::OffscreenContext probe;
        if (!probe.Create(16, 16))
            GTEST_SKIP() << "no offscreen GL context on this machine: " << probe.Error();
    }
    void TearDown() override {
        engine::Input::SetSource(nullptr);
        engine::Input::Reset();
        engine::Log::SetEcho(true);
    }

    /// Renders the frame after `frames` more headless frames. Only the last two frames are drawn:
    /// the context lives for the shot alone, so the rest of the run costs no drawing.
    engine::gl::Bitmap Shot(engine::World& world, int frames, const std::string& name) {
        for (int i = 0; i < frames - 2; ++i)
            world.Tick(1.0f / 60.0f);
        engine::gl::OffscreenContext context;
        EXPECT_TRUE(context.Create(kW, kH)) << context.Error();
        auto& renderer = world.GetSystem<engine::gl::SceneRenderer>();
        for (int i = 0; i < 2; ++i) {
            context.MakeCurrent();
            world.Tick(1.0f / 60.0f);
        }
        engine::gl::Bitmap img = context.ReadPixels();
        renderer.ReleaseGl();
        const std::string dir =
            std::getenv("SWL_KEEP_PNG") ? std::getenv("SWL_KEEP_PNG") : testsupport::TempDir("level1");
        engine::gl::WritePng(dir + "/" + name + ".png", img);
        engine::Screen::SetSize(kW, kH);
        return img;
    }
};

}  // namespace

TEST_F(Level7Shots, ThePlatformTheCoinsTheJumpAndTheBend) {
    engine::Screen::SetSize(kW, kH);
    engine::World world(engine::WorldSettings{testsupport::SourcePath("assets"), 3});
    ASSERT_TRUE(world.LoadSceneList());
    auto bot = AutoPilot::Install();
    ASSERT_TRUE(world.LoadSceneNow(world.SceneList().at(HandMadeLevel(world)), HandMadeLevel(world)));
    world.Tick(1.0f / 60.0f);
    auto* pc = world.FindObjectOfType<PlayerController>();
    ASSERT_NE(pc, nullptr);
    SignalBus& bus = MonoDI::Instance()->GetSignalBus();
    struct Sink {
        bool fight = false;
        int turns = 0;
        void OnPlatform(const EnemyPlatformSignal& s) { fight = fight || s.isStart; }
        void OnTurn(const TurnSignal&) { ++turns; }
    } sink;
    bus.Sub(&sink, &Sink::OnPlatform);
    bus.Sub(&sink, &Sink::OnTurn);
    const auto until = [&](const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i)
            world.Tick(1.0f / 60.0f);
        return done();
    };

    // 1. The platform as the crowd reaches it: red enemies under their count, the crowd's count
    // over the crowd.
    engine::Ref<EnemyPlatform> platform(world.FindObjectOfType<EnemyPlatform>());
    ASSERT_TRUE(platform);
    ASSERT_TRUE(until([&] { return sink.fight; }, 60 * 20));
    {
        const engine::gl::Bitmap img = Shot(world, 6, "1-platform");
        const engine::Camera* cam = engine::Camera::Main();
        ASSERT_NE(cam, nullptr);
        ASSERT_TRUE(platform);
        const engine::Vector3 enemies = platform->GetMainPosition() + engine::Vector3(0, 0.35f, 0.4f);
        EXPECT_GT(CountIn(img, Around(*cam, enemies, 30), kEnemyRed), 150) << "the enemies stand in red";
        const auto* info = world.FindObjectOfType<InfoEnemy>();
        const engine::Rect enemyLabel = LabelRect(*info, *cam);
        ASSERT_GT(enemyLabel.width, 10);
        EXPECT_GT(CountIn(img, enemyLabel, kEnemyLabel), 40) << "the platform's count";
        const auto* crowdInfo = world.FindObjectOfType<InfoUnits>();
        const engine::Rect crowdLabel = LabelRect(*crowdInfo, *cam);
        ASSERT_GT(crowdLabel.width, 10);
        EXPECT_GT(CountIn(img, crowdLabel, kCrowdLabel), 40) << "the crowd's count";
    }

    // 2. A coin close ahead once the fight is over.
    ASSERT_TRUE(until([&] { return !platform; }, 60 * 10));
    ASSERT_TRUE(until([&] { return pc->GetRootMain()->GetPosition().z > 41.0f; }, 60 * 10));
    {
        const engine::gl::Bitmap img = Shot(world, 2, "2-coin");
        const engine::Camera* cam = engine::Camera::Main();
        Coin* nearest = nullptr;
        for (Coin* c : world.FindObjectsOfType<Coin>())
            if (!nearest || c->GetTransform()->GetPosition().z < nearest->GetTransform()->GetPosition().z)
                nearest = c;
        ASSERT_NE(nearest, nullptr);
        const engine::Vector3 at = nearest->GetTransform()->GetPosition() + engine::Vector3(0, 0.5f, 0);
        EXPECT_GT(CountIn(img, Around(*cam, at, 8), kCoinGold), 60) << "the coin shows gold";
    }

    // 3. In the air over the drop zone.
    engine::Transform* lead = pc->GetMain()->GetTransform();
    ASSERT_TRUE(until([&] { return lead->GetPosition().y > 2.0f; }, 60 * 20));
    {
        const engine::gl::Bitmap img = Shot(world, 4, "3-jump");
        const engine::Camera* cam = engine::Camera::Main();
        Unit* flying = pc->UnitsLines().front()->GetFirstUnit();
        ASSERT_NE(flying, nullptr);
        EXPECT_GT(flying->GetTransform()->GetPosition().y, 1.5f);
        const engine::Vector3 body = flying->GetTransform()->GetPosition() + engine::Vector3(0, 0.4f, 0);
        // The crowd's gold (its coins levelled it up) in the air, the dark drop zone below.
        EXPECT_GT(CountIn(img, Around(*cam, body, 10), kCoinGold), 20) << "the crowd flies";
        const engine::Vector3 pit = engine::Vector3(0, 0, body.z - 1.5f);
        EXPECT_GT(CountIn(img, Around(*cam, pit, 10),
                          [](const Rgb& c) { return c.r < 40 && c.g < 40 && c.b < 50; }),
                  200)
            << "the drop zone lies under the crowd";
    }

    // 4. The first bend ahead: the road turns right, and where it would have gone straight on
    // there is nothing.
    engine::Transform* root = pc->GetRootMain();
    ASSERT_TRUE(until([&] { return root->GetPosition().z > 86.0f; }, 60 * 20));
    {
        const engine::gl::Bitmap img = Shot(world, 2, "4-bend");
        const engine::Camera* cam = engine::Camera::Main();
        const engine::Vector3 beyond(4.5f, 0, 97.5f), straightOn(0, 0, 104);
        ASSERT_GT(cam->WorldToScreenPoint(beyond).z, 0) << "in front of the camera";
        EXPECT_GT(CountIn(img, Around(*cam, beyond, 6), kRoad), 100) << "the road goes on to the right";
        EXPECT_EQ(CountIn(img, Around(*cam, straightOn, 6), kRoad), 0) << "and not straight on";
    }

    // 5. Round the bend: the crowd follows the curve, the view turning with it.
    ASSERT_TRUE(until([&] { return sink.turns >= 1; }, 60 * 20));
    {
        const engine::gl::Bitmap img = Shot(world, 75, "5-turn");
        const engine::Camera* cam = engine::Camera::Main();
        EXPECT_GT(root->Forward().x, 0.99f) << "the crowd runs along +x";
        EXPECT_GT(cam->GetTransform()->Forward().x, 0.5f) << "and the view with it";
        Unit* first = pc->UnitsLines().front()->GetFirstUnit();
        ASSERT_NE(first, nullptr);
        const engine::Vector3 body = first->GetTransform()->GetPosition() + engine::Vector3(0, 0.4f, 0);
        EXPECT_GT(CountIn(img, Around(*cam, body, 10), kCoinGold), 20) << "the crowd in view";
        EXPECT_GT(CountIn(img, Around(*cam, root->GetPosition() + root->Forward() * 8.0f, 6), kRoad), 100)
            << "the road ahead";
    }
}
