// Renders small scenes built in code offscreen (EGL; Mesa's llvmpipe in CI, no display) and
// checks the pixels. Without any GL context the GL tests skip with the reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "GlFixtures.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/gl/Bitmap.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "support/TestSupport.h"

#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace gltest {
namespace {

RectTransform* Element(const char* name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax,
                       Vector2 pivot, Vector2 position, Vector2 size) {
    GameObject* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

/// The level scene in small: a road, a gate with its label floating above it, a few units in
/// front of it, a burst of particles and the HUD's level panel in the top left corner.
struct LevelScene {
    Camera* camera = nullptr;
    RectTransform* label = nullptr;
    RectTransform* panel = nullptr;
    std::vector<Transform*> units;

    LevelScene() {
        World::Get().NewScene("Level");
        camera = MakeCamera({0, 5, -9}, {0, 1, 4});
        Shape("Road", PrimitiveMesh::Plane, {0, 0, 5}, {0.8f, 1, 2}, Solid({0.35f, 0.6f, 0.35f}));
        Shape("Gate", PrimitiveMesh::Cube, {0, 1.5f, 5}, {4, 3, 0.3f}, Solid({0.15f, 0.35f, 0.9f}));
        auto red = Solid({0.9f, 0.2f, 0.15f});
        for (int i = 0; i < 5; ++i)
            units.push_back(MakeUnit({-2.0f + i, 0, 1}, red));

        // The gate's caption on a world-space canvas (100 canvas units a metre).
        GameObject* labelCanvas = GameObject::Create("GateLabel");
        labelCanvas->GetTransform()->SetPosition({0, 3.8f, 4.8f});
        labelCanvas->GetTransform()->SetLocalScale(Vector3(0.01f));
        labelCanvas->AddComponent<Canvas>()->renderMode = CanvasRenderMode::WorldSpace;
        labelCanvas->AddComponent<RectTransform>()->sizeDelta = {300, 120};
        label = Element("Caption", labelCanvas->GetTransform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        auto* text = label->GetGameObject()->AddComponent<Text>();
        text->text = "+10";
        text->fontSize = 100;
        text->color = {1, 0.95f, 0.1f, 1};

        // The HUD: a dark panel with a white caption.
        GameObject* hud = GameObject::Create("Hud");
        hud->AddComponent<Canvas>()->sortingOrder = 1;
        panel = Element("LevelPanel", hud->GetTransform(), {0, 1}, {0, 1}, {0, 1}, {10, -10}, {140, 44});
        panel->GetGameObject()->AddComponent<Image>()->color = {0.05f, 0.05f, 0.1f, 0.85f};
        RectTransform* caption =
            Element("Text", panel->GetTransform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        auto* t = caption->GetGameObject()->AddComponent<Text>();
        t->text = "LEVEL 1";
        t->fontSize = 26;

        GameObject* fx = GameObject::Create("Splash");
        fx->GetTransform()->SetPosition({2.5f, 1, 3});
        auto* ps = fx->AddComponent<ParticleSystem>();
        ps->playOnAwake = false;
        ps->startColor = {1, 1, 1, 1};
        ps->startSize = {0.4f, 0.4f};
        ps->startSpeed = {1, 1};
        ps->Emit(30);
    }
};

TEST_F(GlTest, LevelSceneShowsUnitsGateLabelAndPanel) {
    World world;
    LevelScene scene;
    auto& renderer = world.GetSystem<gl::SceneRenderer>();
    world.Run(3);
    const gl::RenderStats& stats = renderer.LastFrame();
    EXPECT_GE(stats.bodies, 5);
    EXPECT_GT(stats.glyphs, 5);
    EXPECT_GT(stats.particles, 0);
    EXPECT_EQ(stats.canvases, 2);

    // The screenshot as a file, read back.
    const std::string path = testsupport::TempDir("gl") + "/level.png";
    ASSERT_TRUE(context.WritePng(path));
    int w = 0, h = 0, n = 0;
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    gl::Bitmap img;
    img.width = w;
    img.height = h;
    img.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    if (const char* keep = std::getenv("SWL_KEEP_PNG"))
        gl::WritePng(keep, img);

    std::set<std::uint32_t> colours;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            colours.insert(img.Pixel(x, y));
    EXPECT_GT(colours.size(), 50u) << "the frame is (nearly) blank";

    // The caption's yellow is inside the caption's rectangle on screen and nowhere else.
    auto yellow = [](const Rgba& c) { return c.r > 180 && c.g > 170 && c.b < 110; };
    const Rect labelRect = scene.label->GetScreenRect(scene.camera);
    ASSERT_GT(labelRect.width, 20);
    const Counts lc = CountIn(img, labelRect, yellow, 4);
    EXPECT_GT(lc.inside, static_cast<int>(labelRect.width * labelRect.height * 0.04f));
    EXPECT_EQ(lc.outside, 0);

    // The panel is dark with white letters, in the top left corner.
    const Rect panelRect = scene.panel->GetScreenRect();
    EXPECT_EQ(panelRect, (Rect{10, static_cast<float>(kHeight) - 54, 140, 44}));
    auto dark = [](const Rgba& c) { return c.r < 50 && c.g < 50 && c.b < 60; };
    auto white = [](const Rgba& c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    const Counts pd = CountIn(img, panelRect, dark, 0);
    const Counts pw = CountIn(img, panelRect, white, 0);
    EXPECT_GT(pd.inside, static_cast<int>(panelRect.width * panelRect.height * 0.5f));
    EXPECT_GT(pw.inside, 40);

    // Each unit shows red around its pelvis.
    auto red = [](const Rgba& c) { return c.r > 120 && c.g < 80 && c.b < 80; };
    for (Transform* u : scene.units) {
        const Vector3 p = scene.camera->WorldToScreenPoint(u->GetPosition() + Vector3(0, 0.6f, 0));
        const Rect around{p.x - 12, p.y - 12, 24, 24};
        EXPECT_GT(CountIn(img, around, red, 0).inside, 10) << "unit at " << p.x << "," << p.y;
    }
}

TEST(GlHeadless, RendererWithoutContextDoesNothing) {
    // A headless run never has a context: the renderer must not call into GL at all.
    ASSERT_EQ(gl::LiveContextId(), 0u);
    World world;
    world.NewScene("Headless");
    MakeCamera({0, 1, -5}, {0, 0, 0});
    Shape("Box", PrimitiveMesh::Cube, {0, 0, 0}, Vector3(1), Solid({1, 0, 0}));
    auto& renderer = world.GetSystem<gl::SceneRenderer>();
    world.Run(2);
    EXPECT_EQ(renderer.LastFrame().drawCalls, 0);
}

}  // namespace
}  // namespace gltest
