// Rounded images, label shadows and how a canvas's reference layout fits screens of other shapes.
#include <gtest/gtest.h>

#include <cmath>

#include "GlFixtures.h"
#include "engine/core/Input.h"
#include "engine/gl/Bitmap.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace gltest {
namespace {

Image* Box(Transform* parent, Vector2 size, float radius, Color color) {
    GameObject* go = GameObject::Create("Box", parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    auto* img = go->AddComponent<Image>();
    img->color = color;
    img->cornerRadius = radius;
    return img;
}

bool Dark(const Rgba& p) {
    return p.r < 60 && p.g < 60 && p.b < 60;
}

// A 200 x 160 box centred on the 320 x 240 screen: its corners are cut by the radius, its edges
// and middle are not, and a radius beyond half the shorter side makes the ends round.
TEST_F(GlTest, RoundedCornersCutTheCornersOnly) {
    struct Case {
        float radius;
        bool cornerCut;  // the pixel 6 px inside the corner is background
    };
    for (const Case c : {Case{0, false}, Case{40, true}, Case{500, true}}) {
        SCOPED_TRACE(c.radius);
        World world;
        world.NewScene("Round");
        MakeCamera({0, 0, -5}, {0, 0, 0}, CameraClearFlags::SolidColor)->backgroundColor = Color::White();
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        Box(canvas->GetTransform(), {200, 160}, c.radius, Color::Black());
        world.GetSystem<gl::SceneRenderer>();
        world.Run(1);
        const gl::Bitmap img = context.ReadPixels();
        const int x0 = 60, y0 = 40, x1 = 259, y1 = 199;  // the box's pixels
        for (auto [x, y] : {std::pair{x0 + 6, y0 + 6}, {x1 - 6, y0 + 6}, {x1 - 6, y1 - 6}, {x0 + 6, y1 - 6}})
            EXPECT_EQ(!Dark(At(img, x, y)), c.cornerCut) << x << "," << y;
        EXPECT_TRUE(Dark(At(img, 160, 120)));
        EXPECT_TRUE(Dark(At(img, 160, y0 + 2)));  // the middle of the bottom edge
        EXPECT_FALSE(Dark(At(img, 160, y0 - 3)));
        if (c.radius >= 80) {  // a stadium: the middle of the short sides stays
            EXPECT_TRUE(Dark(At(img, x0 + 2, 120)));
        }
        // The rim fades: along the curve some pixels are neither background nor box.
        if (c.radius == 40) {
            int between = 0;
            for (int i = 2; i < 38; ++i) {
                const int curve = y0 + 40 - static_cast<int>(std::sqrt(1600.0 - (40 - i) * (40 - i)));
                for (int y = curve - 2; y <= curve + 2; ++y) {
                    const Rgba p = At(img, x0 + i, y);
                    between += p.r > 40 && p.r < 215;
                }
            }
            EXPECT_GT(between, 10);
        }
    }
}

TEST_F(GlTest, ALabelShadowIsDrawnBelowAndBesideIt) {
    World world;
    world.NewScene("Shadow");
    MakeCamera({0, 0, -5}, {0, 0, 0}, CameraClearFlags::SolidColor)->backgroundColor = Color::White();
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* go = GameObject::Create("Label", canvas->GetTransform());
    go->AddComponent<RectTransform>()->sizeDelta = {300, 200};
    auto* text = go->AddComponent<Text>();
    text->text = "I";
    text->fontSize = 120;
    text->color = {1, 1, 1, 1};  // white on white: only the shadow shows
    world.GetSystem<gl::SceneRenderer>();
    world.Run(1);
    auto darkPixels = [&] {
        const gl::Bitmap img = context.ReadPixels();
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += Dark(At(img, x, y));
        return n;
    };
    EXPECT_EQ(darkPixels(), 0);
    text->shadowColor = {0, 0, 0, 1};
    text->shadowOffset = {20, -20};
    world.Run(1);
    EXPECT_GT(darkPixels(), 200);
}

TEST(CanvasScale, TheMatchModesFitTheReferenceLayout) {
    World world;
    world.NewScene("Scale");
    auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1080, 1920};
    struct Case {
        ScreenMatchMode mode;
        int w, h;
        float scale;
    };
    const Case cases[] = {
        {ScreenMatchMode::Expand, 720, 1280, 720.0f / 1080},   // same shape: both fits agree
        {ScreenMatchMode::Expand, 1280, 720, 720.0f / 1920},   // landscape: the height decides
        {ScreenMatchMode::Expand, 720, 1600, 720.0f / 1080},   // a taller phone: the width decides
        {ScreenMatchMode::Shrink, 1280, 720, 1280.0f / 1080},  // covers the screen
        {ScreenMatchMode::MatchWidthOrHeight, 1280, 720, std::sqrt(1280.0f / 1080 * 720.0f / 1920)},
    };
    for (const Case& c : cases) {
        canvas->screenMatchMode = c.mode;
        Screen::SetSize(c.w, c.h);
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4) << c.w << "x" << c.h;
        if (c.mode == ScreenMatchMode::Expand) {
            EXPECT_LE(1080 * canvas->ScaleFactor(), c.w + 1e-3);
            EXPECT_LE(1920 * canvas->ScaleFactor(), c.h + 1e-3);
        }
    }
}

}  // namespace
}  // namespace gltest

namespace gltest {
namespace {

// A long number in a 120 x 60 box centred on the 320 x 240 screen: at its own size it runs out of
// the box on both sides; with a smallest size it shrinks to stay inside; a short one keeps its size.
TEST_F(GlTest, ALabelWithASmallestSizeShrinksToItsBoxButNotBelowThatSize) {
    struct Case {
        const char* text;
        int minFontSize;
        bool spills;      // dark pixels left or right of the box
        bool fullHeight;  // drawn at its own size: its digits stand taller than 30 px
    };
    for (const Case c : {Case{"1234567890", 0, true, true}, Case{"1234567890", 8, false, false},
                         Case{"1234567890", 30, true, false}, Case{"12", 8, false, true}}) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.minFontSize));
        Screen::SetSize(kWidth, kHeight);
        World world;
        world.NewScene("Fit");
        MakeCamera({0, 0, -5}, {0, 0, 0}, CameraClearFlags::SolidColor)->backgroundColor = Color::White();
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* go = GameObject::Create("Label", canvas->GetTransform());
        go->AddComponent<RectTransform>()->sizeDelta = {120, 60};
        auto* text = go->AddComponent<Text>();
        text->text = c.text;
        text->fontSize = 48;
        text->minFontSize = c.minFontSize;
        text->color = Color::Black();
        world.GetSystem<gl::SceneRenderer>();
        world.Run(1);
        const gl::Bitmap img = context.ReadPixels();
        int outside = 0, top = 240, bottom = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (Dark(At(img, x, y))) {
                    outside += x < 100 || x >= 220;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        EXPECT_EQ(outside > 0, c.spills) << outside << " of " << top << ".." << bottom;
        EXPECT_EQ(bottom - top > 22, c.fullHeight) << bottom - top << " high";
    }
}

}  // namespace
}  // namespace gltest
