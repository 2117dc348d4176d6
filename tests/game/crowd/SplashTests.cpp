// The blot a fallen unit leaves on the ground: in the unit's colour, round and soft rather than
// the square of its sprite, fading out and then gone. Set SWL_KEEP_PNG to a folder to keep the
// frames (splash-*.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/TestSupport.h"

#include "CrowdFixtures.h"
#include "engine/cameras/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/gl/Bitmap.h"
#include "engine/gl/Context.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/crowd/Player.h"
#include "game/crowd/Splash.h"
#include "support/Pixels.h"

using namespace crowdtest;
using engine::Vector3;

namespace {

/// A crowd over a grey floor where every death leaves a blot.
class SplashTest : public CrowdTest {
  protected:
    void SetUp() override {
        Load("", R"({"name": "Floor", "position": [0, -0.001, 0], "scale": [4, 1, 4], "components": [
                      {"type": "engine::MeshFilter", "fields": {"mesh": "Plane"}},
                      {"type": "engine::MeshRenderer", "fields": {"material": "Track"}}]})");
        saved_ = Player::burstAppearancePercentage;
        Player::burstAppearancePercentage = -1;
    }
    void TearDown() override { Player::burstAppearancePercentage = saved_; }

    /// A unit of the crowd, dressed in `colour`, killed; its blot.
    Splash* KillIn(const engine::Color& colour) {
        Unit* unit = CrowdUnits().front();
        auto* body = unit->GetGameObject()->GetComponentInChildren<engine::BodyRenderer>();
        EXPECT_NE(body, nullptr);
        if (!body)
            return nullptr;
        body->SetSharedMaterial(std::make_shared<engine::Material>("Worn", colour));
        unit->Kill();
        Frame();
        const auto blots = world.FindObjectsOfType<Splash>();
        EXPECT_EQ(blots.size(), 1u);
        return blots.empty() ? nullptr : blots.front();
    }
    static float Alpha(const Splash& s) { return s.GetComponent<engine::SpriteRenderer>()->color.a; }

    float saved_ = 0.5f;
};

struct Worn {
    const char* name;
    engine::Color colour;
};

class SplashColours : public SplashTest, public ::testing::WithParamInterface<Worn> {};

TEST_P(SplashColours, TheBlotTakesTheUnitsColourHoldsThenFadesAndGoes) {
    const engine::Color colour = GetParam().colour;
    Splash* blot = KillIn(colour);
    ASSERT_NE(blot, nullptr);
    const engine::Color shown = blot->GetComponent<engine::SpriteRenderer>()->color;
    EXPECT_FLOAT_EQ(shown.r, colour.r);
    EXPECT_FLOAT_EQ(shown.g, colour.g);
    EXPECT_FLOAT_EQ(shown.b, colour.b);
    const float full = Alpha(*blot);
    EXPECT_GT(full, 0.5f);
    // On the ground, flat.
    EXPECT_NEAR(std::abs(blot->GetTransform()->Forward().y), 1.0f, 1e-4f);

    const engine::Ref<Splash> ref(blot);
    const int hold = static_cast<int>(blot->GetHold() * 60), fade = static_cast<int>(blot->GetFade() * 60);
    Frame(hold - 2);
    ASSERT_TRUE(ref);
    EXPECT_FLOAT_EQ(Alpha(*blot), full);
    Frame(fade / 2);
    ASSERT_TRUE(ref);
    EXPECT_LT(Alpha(*blot), full * 0.8f);
    EXPECT_GT(Alpha(*blot), full * 0.2f);
    Frame(fade / 2 + 4);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(world.FindObjectsOfType<Splash>().empty());
}

INSTANTIATE_TEST_SUITE_P(Crowds, SplashColours,
                         ::testing::Values(Worn{"Gold", {0.95f, 0.75f, 0.1f, 1}},
                                           Worn{"Purple", {0.55f, 0.2f, 0.9f, 1}},
                                           Worn{"Red", {0.9f, 0.15f, 0.1f, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

using testsupport::Rgb;
int Diff(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}
/// The tint of `p` against the grey floor points the way of `c`'s.
bool Tinted(const Rgb& p, const engine::Color& c) {
    const float pm = (p.r + p.g + p.b) / 3.0f;
    const Vector3 pd(p.r - pm, p.g - pm, p.b - pm);
    const float cm = (c.r + c.g + c.b) / 3.0f;
    const Vector3 cd(c.r - cm, c.g - cm, c.b - cm);
    const float lp = glm::length(pd), lc = glm::length(cd);
    return lp > 20 && glm::dot(pd, cd) / (lp * lc) > 0.9f;
}

TEST_F(SplashTest, OnScreenTheBlotIsRoundAndSoftInTheUnitsColourAndFadesToTheFloor) {
    engine::gl::OffscreenContext context;
    if (!context.Create(200, 200))
        GTEST_SKIP() << "no offscreen GL context on this machine: " << context.Error();
    const engine::Color colour(0.55f, 0.2f, 0.9f, 1);
    Splash* blot = KillIn(colour);
    ASSERT_NE(blot, nullptr);
    const Vector3 at = blot->GetTransform()->GetPosition();
    const float half = blot->GetComponent<engine::SpriteRenderer>()->size.x * 0.5f;
    // Straight down on it; the crowd out of the way.
    pc->GetGameObject()->SetActive(false);
    engine::GameObject* eye = engine::GameObject::Create("Main Camera");
    eye->GetTransform()->SetPosition(at + Vector3(0, 2.5f, 0));
    eye->GetTransform()->LookAt(at, Vector3(0, 0, 1));
    auto* cam = eye->AddComponent<engine::Camera>();
    cam->isMainCamera = true;
    engine::Screen::SetSize(200, 200);

    auto& renderer = world.GetSystem<engine::gl::SceneRenderer>();
    const auto draw = [&](const char* name) {
        context.MakeCurrent();
        Frame();
        engine::gl::Bitmap img = context.ReadPixels();
        if (const char* keep = std::getenv("SWL_KEEP_PNG"))
            engine::gl::WritePng(std::string(keep) + "/" + name, img);
        return img;
    };
    const engine::gl::Bitmap fresh = draw("splash-fresh.png");
    const Vector3 c = cam->WorldToScreenPoint(at);
    const Vector3 edge = cam->WorldToScreenPoint(at + Vector3(half, 0, 0));
    const float r = std::abs(edge.x - c.x);
    ASSERT_GT(r, 20) << "the blot is too small on screen to judge";

    Frame(static_cast<int>((blot->GetHold() + blot->GetFade() * 0.5f) * 60));
    const engine::gl::Bitmap fading = draw("splash-fading.png");
    Frame(static_cast<int>(blot->GetFade() * 0.5f * 60) + 4);
    // The floor as it is once the blot has gone, pixel for pixel.
    const engine::gl::Bitmap bare = draw("splash-gone.png");
    const auto middle = [&](const engine::gl::Bitmap& img) {
        return testsupport::PixelAt(img, int(c.x), int(c.y));
    };
    const auto painted = [&](const engine::gl::Bitmap& img, int x, int y) {
        return Diff(testsupport::PixelAt(img, x, y), testsupport::PixelAt(bare, x, y));
    };

    // The middle wears the unit's colour.
    EXPECT_TRUE(Tinted(middle(fresh), colour));
    const int full = painted(fresh, int(c.x), int(c.y));
    EXPECT_GT(full, 40);
    // Beyond the blot's rim but within the sprite's square lies the bare floor: the square's
    // corners are not painted.
    for (int sx : {-1, 1})
        for (int sy : {-1, 1})
            EXPECT_LE(painted(fresh, int(c.x + sx * r * 0.9f), int(c.y + sy * r * 0.9f)), 6)
                << sx << "," << sy;
    // Soft: along a line out of the middle some pixels are neither full nor bare.
    int between = 0;
    for (int x = int(c.x); x < int(c.x + r); ++x) {
        const int d = painted(fresh, x, int(c.y));
        between += (d > full / 5 && d < full * 4 / 5) ? 1 : 0;
    }
    EXPECT_GE(between, 2);
    // Halfway through its fade it is paler, still in its colour.
    const int paler = painted(fading, int(c.x), int(c.y));
    EXPECT_LT(paler, full * 0.8f);
    EXPECT_GT(paler, full * 0.1f);
    renderer.ReleaseGl();
}

}  // namespace
