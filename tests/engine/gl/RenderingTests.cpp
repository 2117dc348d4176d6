// What the renderer puts on screen for materials, filled images and ray-cast bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "GlFixtures.h"
#include "engine/gl/Bitmap.h"
#include "engine/gl/Gl.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "support/TestSupport.h"
#include "support/UnitBody.h"

namespace gltest {
namespace {

std::shared_ptr<Material> Unlit(Color c, MaterialRenderMode mode) {
    auto m = Solid(c, mode);
    m->SetShader("Unlit/Color");
    return m;
}

TEST_F(GlTest, RenderModesBlendAsAuthored) {
    struct Case {
        MaterialRenderMode mode;
        float alpha;
        Rgba expected;  // half-transparent red over a white background
    };
    const Case cases[] = {
        {MaterialRenderMode::Opaque, 0.5f, {255, 0, 0, 255}},      // alpha ignored
        {MaterialRenderMode::Cutout, 0.3f, {255, 255, 255, 255}},  // below the cutoff: a hole
        {MaterialRenderMode::Cutout, 0.8f, {255, 0, 0, 255}},      // above it: solid
        {MaterialRenderMode::Fade, 0.5f, {255, 128, 128, 255}},    // blended
        {MaterialRenderMode::Transparent, 0.5f, {255, 128, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " alpha " << c.alpha);
        World world;
        world.NewScene("Modes");
        Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0}, CameraClearFlags::SolidColor);
        cam->backgroundColor = Color::White();
        Shape("Box", PrimitiveMesh::Cube, {0, 0, 0}, Vector3(2), Unlit({1, 0, 0, c.alpha}, c.mode));
        world.GetSystem<gl::SceneRenderer>();
        world.Run(1);
        const Rgba p = At(context.ReadPixels(), kWidth / 2, kHeight / 2);
        EXPECT_NEAR(p.r, c.expected.r, 2);
        EXPECT_NEAR(p.g, c.expected.g, 2);
        EXPECT_NEAR(p.b, c.expected.b, 2);
    }
}

TEST_F(GlTest, FilledImagesShowTheirShare) {
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        Rect filled;  // in fractions of the screen
    };
    const Case cases[] = {
        {FillMethod::Horizontal, 0, 0.5f, {0, 0, 0.5f, 1}},
        {FillMethod::Horizontal, 1, 0.25f, {0.75f, 0, 0.25f, 1}},
        {FillMethod::Vertical, 0, 0.5f, {0, 0, 1, 0.5f}},
        {FillMethod::Vertical, 1, 0.25f, {0, 0.75f, 1, 0.25f}},
        {FillMethod::Radial360, 0, 0.25f, {0.5f, 0.5f, 0.5f, 0.5f}},  // clockwise from the top
        {FillMethod::Radial360, 1, 0.25f, {0, 0, 0.5f, 0.5f}},        // clockwise from the bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method) << " origin " << c.origin);
        World world;
        world.NewScene("Fill");
        MakeCamera({0, 0, -5}, {0, 0, 0}, CameraClearFlags::SolidColor)->backgroundColor = Color::White();
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* bar = GameObject::Create("Bar", canvas->GetTransform());
        auto* rt = bar->AddComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        auto* img = bar->AddComponent<Image>();
        img->color = Color::Black();
        img->type = ImageType::Filled;
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->SetFillAmount(c.amount);
        world.GetSystem<gl::SceneRenderer>();
        world.Run(1);
        const gl::Bitmap bmp = context.ReadPixels();
        int wrong = 0;
        for (int y = 2; y < kHeight; y += 4)
            for (int x = 2; x < kWidth; x += 4) {
                const float fx = static_cast<float>(x) / kWidth, fy = static_cast<float>(y) / kHeight;
                // Skip the border of the expected region, where edges are antialiased.
                const float m = 0.02f;
                const bool inside = fx > c.filled.x + m && fx < c.filled.x + c.filled.width - m &&
                                    fy > c.filled.y + m && fy < c.filled.y + c.filled.height - m;
                const bool outside = fx < c.filled.x - m || fx > c.filled.x + c.filled.width + m ||
                                     fy < c.filled.y - m || fy > c.filled.y + c.filled.height + m;
                const bool black = At(bmp, x, y).r < 30;
                if ((inside && !black) || (outside && black))
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A body part is ray cast on a single rectangle; the same shape as a mesh must look the same,
// and both must meet other geometry at the same depth.
TEST_F(GlTest, RayCastBodiesMatchTheirMeshes) {
    const PrimitiveMesh shapes[] = {PrimitiveMesh::Capsule, PrimitiveMesh::Sphere, PrimitiveMesh::Cube,
                                    PrimitiveMesh::Cylinder};
    const Quaternion turn = math::Euler(25, 40, 10);
    const Vector3 size(0.9f, 0.6f, 0.7f);
    auto render = [&](PrimitiveMesh shape, bool asBody, int& bodies) {
        World world;
        world.NewScene("Body");
        MakeCamera({0, 1.2f, -5}, {0, 0, 0}, CameraClearFlags::SolidColor)->backgroundColor = Color::Black();
        // A floor cutting through the shape and a wall in front of its left side.
        Shape("Floor", PrimitiveMesh::Plane, {0, -0.2f, 0}, Vector3(1),
              Unlit({0, 1, 0, 1}, MaterialRenderMode::Opaque));
        Shape("Wall", PrimitiveMesh::Cube, {-0.7f, 0, -1.2f}, {1, 3, 0.1f},
              Unlit({0, 0, 1, 1}, MaterialRenderMode::Opaque));
        auto white = Unlit({1, 1, 1, 1}, MaterialRenderMode::Opaque);
        if (asBody) {
            GameObject* unit = GameObject::Create("Unit");
            GameObject* bone = GameObject::Create("Bone", unit->GetTransform());
            bone->GetTransform()->SetLocalRotation(turn);
            BodyPart part;
            part.bone = Ref<Transform>(bone->GetTransform());
            part.shape = shape;
            part.size = size;
            auto* body = unit->AddComponent<BodyRenderer>();
            body->parts = {part};
            body->SetSharedMaterial(white);
        } else {
            GameObject* go = Shape("Mesh", shape, {0, 0, 0}, size, white);
            go->GetTransform()->SetRotation(turn);
        }
        auto& r = world.GetSystem<gl::SceneRenderer>();
        world.Run(1);
        bodies = r.LastFrame().bodies;
        return context.ReadPixels();
    };
    for (PrimitiveMesh shape : shapes) {
        SCOPED_TRACE(testing::Message() << "shape " << static_cast<int>(shape));
        int bodies = 0, none = 0;
        const gl::Bitmap cast = render(shape, true, bodies);
        const gl::Bitmap mesh = render(shape, false, none);
        EXPECT_EQ(bodies, 1);
        EXPECT_EQ(none, 0);
        int white = 0, differ = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                auto cls = [](const Rgba& p) { return p.r > 128 ? 3 : p.g > 128 ? 1 : p.b > 128 ? 2 : 0; };
                const int a = cls(At(cast, x, y)), b = cls(At(mesh, x, y));
                white += a == 3;
                differ += a != b;
            }
        EXPECT_GT(white, 400);
        if (const char* keep = std::getenv("SWL_KEEP_PNG")) {
            gl::WritePng(std::string(keep) + std::to_string(static_cast<int>(shape)) + "cast.png", cast);
            gl::WritePng(std::string(keep) + std::to_string(static_cast<int>(shape)) + "mesh.png", mesh);
        }
        // The mesh is a polygon, the ray cast exact: they differ along the outline only.
        EXPECT_LT(differ, white / 12);
    }
}

// A crowd's bodies are collected on several threads: the frame must be the one the render thread
// alone makes, to the pixel, with every body in it, including one standing on another's bone (so
// the two share transforms) and one whose part hangs from an object outside its own.
TEST_F(GlTest, ACrowdCollectedOnSeveralThreadsMakesTheSameFrame) {
    auto render = [&](int threads, gl::RenderStats& stats) {
        World world;
        world.NewScene("Crowd");
        MakeCamera({0, 6, -9}, {0, 0, 6}, CameraClearFlags::SolidColor)->backgroundColor = Color::Black();
        auto& r = world.GetSystem<gl::SceneRenderer>();
        r.Settings().collectThreads = threads;
        Shape("Ground", PrimitiveMesh::Plane, {0, 0, 6}, Vector3(4), Solid({0, 1, 0, 1}));
        auto body = [&](Transform* parent, Vector3 at, Transform* outsideBone, float hue) {
            GameObject* unit = GameObject::Create("Unit", parent);
            unit->GetTransform()->SetLocalPosition(at);
            GameObject* trunk = GameObject::Create("Trunk", unit->GetTransform());
            trunk->GetTransform()->SetLocalPosition({0, 0.6f, 0});
            trunk->GetTransform()->SetLocalRotation(math::Euler(0, 30 * hue, 10));
            GameObject* head = GameObject::Create("Head", trunk->GetTransform());
            head->GetTransform()->SetLocalPosition({0, 0.45f, 0});
            std::vector<BodyPart> parts(2);
            parts[0].bone = Ref<Transform>(trunk->GetTransform());
            parts[0].shape = PrimitiveMesh::Capsule;
            parts[0].size = {0.3f, 0.3f, 0.25f};
            parts[1].bone = Ref<Transform>(head->GetTransform());
            parts[1].shape = PrimitiveMesh::Sphere;
            parts[1].size = Vector3(0.25f);
            if (outsideBone) {
                parts.emplace_back();
                parts.back().bone = Ref<Transform>(outsideBone);
                parts.back().shape = PrimitiveMesh::Cube;
                parts.back().size = Vector3(0.2f);
            }
            auto* b = unit->AddComponent<BodyRenderer>();
            b->parts = std::move(parts);
            b->SetSharedMaterial(Solid({1, hue, 1 - hue, 1}));
            return trunk->GetTransform();
        };
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 12; ++x)
                body(nullptr, {(static_cast<float>(x) - 5.5f) * 0.7f, 0, static_cast<float>(z) * 0.8f},
                     nullptr, static_cast<float>((x + z) % 5) / 4.0f);
        // One carried on another's trunk, and one with a part hanging from a post of its own.
        Transform* carrier = body(nullptr, {3.5f, 0, -1}, nullptr, 0.5f);
        body(carrier, {0, 0.6f, 0}, nullptr, 1.0f);
        GameObject* post = GameObject::Create("Post");
        post->GetTransform()->SetPosition({-3.5f, 0.9f, -1.2f});
        body(nullptr, {-3.5f, 0, -1}, post->GetTransform(), 0.0f);
        world.Run(1);
        stats = r.LastFrame();
        return context.ReadPixels();
    };
    gl::RenderStats alone, shared;
    const gl::Bitmap one = render(0, alone);
    const gl::Bitmap many = render(3, shared);
    EXPECT_EQ(alone.bodies, 16 * 12 + 3);
    EXPECT_EQ(shared.bodies, alone.bodies);
    EXPECT_EQ(shared.bodyPixels, alone.bodyPixels);
    EXPECT_EQ(shared.instances, alone.instances);
    EXPECT_EQ(shared.shadowInstances, alone.shadowInstances);
    EXPECT_EQ(shared.triangles, alone.triangles);
    int differ = 0, lit = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Rgba a = At(one, x, y), b = At(many, x, y);
            differ += a.r != b.r || a.g != b.g || a.b != b.b;
            lit += a.r > 100;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(lit, 2000);
}

// A small humanoid of thirteen parts drawn as a body far off keeps the outline its parts draw as
// meshes, with fewer parts the farther it is; and it still casts a shadow.
TEST_F(GlTest, DistantBodiesKeepTheirOutlineWithFewerParts) {
    // A stride: one thigh forward, the other back, knees and an elbow bent.
    const Quaternion turns[] = {math::Euler(0, 0, 0),   math::Euler(0, 0, 0),    math::Euler(0, 0, 0),
                                math::Euler(-30, 0, 0), math::Euler(25, 0, 0),   math::Euler(35, 0, 0),
                                math::Euler(20, 0, 0),  math::Euler(0, 0, 0),    math::Euler(0, 0, 0),
                                math::Euler(20, 0, 8),  math::Euler(-20, 0, -8), math::Euler(-40, 0, 0),
                                math::Euler(-10, 0, 0)};
    struct Shot {
        gl::Bitmap image;
        long long parts = 0;
        int bodies = 0;
    };
    auto render = [&](float distance, bool asBody) {
        World world;
        world.NewScene("Runner");
        const Vector3 eye(distance * 0.5f, distance * 0.55f, -distance * 0.8f);
        MakeCamera(eye, {0, 0.8f, 0}, CameraClearFlags::SolidColor)->backgroundColor = Color::Black();
        auto& r = world.GetSystem<gl::SceneRenderer>();
        r.Settings().shadowStrength = 1.0f;
        // The ground, lit (green where the sun reaches it), to catch the shadow.
        Shape("Ground", PrimitiveMesh::Plane, {0, 0, 0}, Vector3(4), Solid({0, 1, 0, 1}));
        auto white = Unlit({1, 1, 1, 1}, MaterialRenderMode::Opaque);
        GameObject* unit = GameObject::Create("Unit");
        const std::vector<Transform*> bones = testsupport::BuildUnitBones(unit->GetTransform(), turns);
        if (asBody) {
            testsupport::AddUnitBody(unit->GetTransform(), bones, white);
        } else {
            for (std::size_t i = 0; i < bones.size(); ++i) {
                const testsupport::UnitBone& d = testsupport::kUnitBones[i];
                GameObject* mesh = GameObject::Create("Mesh", bones[i]);
                mesh->GetTransform()->SetLocalPosition(d.offset);
                mesh->GetTransform()->SetLocalScale(d.size);
                mesh->AddComponent<MeshFilter>()->mesh = d.shape;
                mesh->AddComponent<MeshRenderer>()->SetSharedMaterial(white);
            }
        }
        world.Run(1);
        Shot shot;
        shot.image = context.ReadPixels();
        shot.bodies = r.LastFrame().bodies;
        shot.parts = r.LastFrame().instances - 1;  // less the ground
        return shot;
    };
    struct Case {
        float distance;
        long long maxParts;  // parts the body is drawn with at most
        float differ;        // pixels that may differ from the meshes', as a share of theirs
    };
    // About 80, 40 and 17 pixels tall in the 240-pixel view; at the last a figure is two dozen
    // pixels, and what counts is that it stays in place and about as large.
    const Case cases[] = {{5.0f, 13, 0.2f}, {10.0f, 9, 0.5f}, {24.0f, 3, 1.0f}};
    long long previous = 14;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance);
        const Shot body = render(c.distance, true);
        const Shot mesh = render(c.distance, false);
        EXPECT_EQ(body.bodies, 1);
        EXPECT_EQ(mesh.bodies, 0);
        EXPECT_LE(body.parts, c.maxParts);
        EXPECT_LT(body.parts, previous);
        previous = body.parts;
        int bodyWhite = 0, meshWhite = 0, differ = 0, bodyShade = 0, meshShade = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Rgba a = At(body.image, x, y), b = At(mesh.image, x, y);
                const bool wa = a.r > 128, wb = b.r > 128;
                bodyWhite += wa;
                meshWhite += wb;
                differ += wa != wb;
                // The ground in the shadow: green, but darker than in the sun.
                bodyShade += !wa && a.g > 100 && a.g < 200;
                meshShade += !wb && b.g > 100 && b.g < 200;
            }
        if (const char* keep = std::getenv("SWL_KEEP_PNG")) {
            gl::WritePng(
                std::string(keep) + "runner" + std::to_string(static_cast<int>(c.distance)) + "body.png",
                body.image);
            gl::WritePng(
                std::string(keep) + "runner" + std::to_string(static_cast<int>(c.distance)) + "mesh.png",
                mesh.image);
        }
        EXPECT_GT(meshWhite, 15);
        EXPECT_GT(bodyWhite, meshWhite * 6 / 10);
        EXPECT_LT(bodyWhite, meshWhite * 16 / 10);
        EXPECT_LT(differ, static_cast<int>(static_cast<float>(meshWhite) * c.differ));
        // A shadow of about the same size on the ground.
        EXPECT_GT(meshShade, 5);
        EXPECT_GT(bodyShade, meshShade / 2);
        EXPECT_LT(bodyShade, meshShade * 2);
    }
}

// Distant bodies are drawn at their parts' nearest depth rather than each pixel's own: they still
// hide behind a wall before them and stand in front of one behind them.
TEST_F(GlTest, DistantBodiesMeetOtherGeometryAtTheirDepth) {
    World world;
    world.NewScene("Depth");
    Camera* cam = MakeCamera({0, 1.0f, -12}, {0, 0.9f, 0}, CameraClearFlags::SolidColor);
    cam->backgroundColor = Color::Black();
    // Green behind both units; a blue wall before the left one's legs, its top at 0.8.
    Shape("Back", PrimitiveMesh::Cube, {0, 1, 1.5f}, {8, 4, 0.1f},
          Unlit({0, 1, 0, 1}, MaterialRenderMode::Opaque));
    Shape("Wall", PrimitiveMesh::Cube, {-1, 0.4f, -1}, {1.2f, 0.8f, 0.1f},
          Unlit({0, 0, 1, 1}, MaterialRenderMode::Opaque));
    auto red = Unlit({1, 0, 0, 1}, MaterialRenderMode::Opaque);
    MakeUnit({-1, 0, 0}, red);
    MakeUnit({1, 0, 0}, red);
    auto& r = world.GetSystem<gl::SceneRenderer>();
    world.Run(1);
    EXPECT_EQ(r.LastFrame().bodies, 2);
    const gl::Bitmap img = context.ReadPixels();
    const Matrix4 vp = cam->ViewProjectionMatrix();
    auto screen = [&](Vector3 p) {
        const Vector4 c = vp * Vector4(p, 1);
        return Vector2((c.x / c.w * 0.5f + 0.5f) * kWidth, (c.y / c.w * 0.5f + 0.5f) * kHeight);
    };
    // Distant: a few dozen pixels tall, drawn with the coarser parts.
    const float tall = screen({1, 1.7f, 0}).y - screen({1, 0, 0}).y;
    EXPECT_GT(tall, 20.0f);
    EXPECT_LT(tall, 40.0f);
    const Vector2 wallLow = screen({-1.6f, 0, -1}), wallHigh = screen({-0.4f, 0.8f, -1});
    const Vector2 rightLow = screen({0.6f, 0, 0}), rightHigh = screen({1.4f, 0.8f, 0});
    int hidden = 0, shown = 0, aboveWall = 0, blue = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Rgba p = At(img, x, y);
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const bool isRed = p.r > 128 && p.g < 100 && p.b < 100;
            blue += p.b > 128 && p.r < 100;
            if (px > wallLow.x && px < wallHigh.x && py > wallLow.y && py < wallHigh.y - 1.0f)
                hidden += isRed;
            if (px > wallLow.x && px < wallHigh.x && py > wallHigh.y + 1.0f)
                aboveWall += isRed;
            if (px > rightLow.x && px < rightHigh.x && py > rightLow.y && py < rightHigh.y)
                shown += isRed;
        }
    EXPECT_GT(blue, 100);
    EXPECT_EQ(hidden, 0);
    EXPECT_GT(aboveWall, 20);
    EXPECT_GT(shown, 20);
}

// A distant body's parts are drawn on triangles that reach past their rectangles (and past the
// view's edge): a body stays where it stands and paints nothing beside it, in the middle of the
// view and where the view's edges or a corner cut it.
TEST_F(GlTest, DistantBodiesStayWithinTheirOutlineAtTheViewsEdges) {
    // The eye 12 away: the view is about 18.5 wide and 13.9 tall there, a unit a few dozen pixels.
    const Vector3 places[] = {{0, 0, 0}, {9.1f, 0, 0}, {-9.1f, 6.9f, 0}, {2, -7.2f, 0}};
    for (const Vector3& at : places) {
        SCOPED_TRACE(testing::Message() << "unit at " << at.x << ", " << at.y);
        World world;
        world.NewScene("Edges");
        Camera* cam = MakeCamera({0, 0.9f, -12}, {0, 0.9f, 0}, CameraClearFlags::SolidColor);
        cam->backgroundColor = Color::Black();
        MakeUnit(at, Unlit({1, 0, 0, 1}, MaterialRenderMode::Opaque));
        auto& r = world.GetSystem<gl::SceneRenderer>();
        world.Run(1);
        EXPECT_EQ(r.LastFrame().bodies, 1);
        const gl::Bitmap img = context.ReadPixels();
        // The screen rectangle of a box around the unit (arms and feet included).
        const Matrix4 vp = cam->ViewProjectionMatrix();
        Vector2 lo(1e9f), hi(-1e9f);
        for (int i = 0; i < 8; ++i) {
            const Vector3 p =
                at + Vector3((i & 1) ? 0.45f : -0.45f, (i & 2) ? 1.9f : 0.0f, (i & 4) ? 0.3f : -0.3f);
            const Vector4 c = vp * Vector4(p, 1);
            const Vector2 s((c.x / c.w * 0.5f + 0.5f) * kWidth, (c.y / c.w * 0.5f + 0.5f) * kHeight);
            lo = glm::min(lo, s);
            hi = glm::max(hi, s);
        }
        EXPECT_GT(hi.y - lo.y, 20.0f);
        EXPECT_LT(hi.y - lo.y, 40.0f);
        const Counts red = CountIn(
            img, Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, [](const Rgba& p) { return p.r > 128; }, 1.5f);
        EXPECT_GT(red.inside, 15);
        EXPECT_EQ(red.outside, 0);
    }
}

// Phones and browsers give OpenGL ES 3.0, whose shading language is stricter than desktop GL's
// (precision statements, no implicit conversions): every program the renderer builds must build
// there too, shadows and both kinds of bodies included, and the frame must show them.
TEST(GlEsTest, TheRendererStartsAndDrawsOnOpenGlEs) {
    Log::SetEcho(false);
    gl::OffscreenContext es;
    if (!es.Create(kWidth, kHeight, gl::OffscreenContext::Api::EsOnly))
        GTEST_SKIP() << "no offscreen OpenGL ES 3.0 context on this machine: " << es.Error();
    LogCapture log;
    World world;
    world.NewScene("Es");
    MakeCamera({0, 2.5f, -6}, {0, 0.8f, 4}, CameraClearFlags::Skybox);
    Shape("Ground", PrimitiveMesh::Plane, {0, 0, 5}, {3, 1, 3}, Solid({0.2f, 0.8f, 0.2f, 1}));
    auto fighter = Solid({1, 0, 0, 1});
    MakeUnit({0, 0, -2}, fighter);  // near: every part
    MakeUnit({1, 0, 14}, fighter);  // far: the coarse parts
    GameObject* hud = GameObject::Create("Hud");
    hud->AddComponent<Canvas>();
    GameObject* panel = GameObject::Create("Panel", hud->GetTransform());
    auto* rt = panel->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->sizeDelta = {120, 40};
    panel->AddComponent<Image>()->color = {0.05f, 0.05f, 0.1f, 1};
    GameObject* caption = GameObject::Create("Caption", panel->GetTransform());
    auto* crt = caption->AddComponent<RectTransform>();
    crt->anchorMin = {0, 0};
    crt->anchorMax = {1, 1};
    crt->sizeDelta = {0, 0};
    auto* text = caption->AddComponent<Text>();
    text->text = "LEVEL 1";
    text->fontSize = 22;
    auto& r = world.GetSystem<gl::SceneRenderer>();
    ASSERT_GT(r.Settings().shadowMapSize, 0);
    world.Run(2);
    EXPECT_EQ(log.Count(LogLevel::Error), 0)
        << (log.Messages(LogLevel::Error).empty() ? std::string() : log.Messages(LogLevel::Error).front());
    EXPECT_EQ(r.LastFrame().bodies, 2);
    const gl::Bitmap img = es.ReadPixels();
    int red = 0, green = 0, white = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Rgba p = At(img, x, y);
            red += p.r > 120 && p.g < 80 && p.b < 80;
            green += p.g > 100 && p.r < 100 && p.b < 100;
            white += y > kHeight - 40 && x < 120 && p.r > 200 && p.g > 200 && p.b > 200;
        }
    EXPECT_GT(red, 200);
    EXPECT_GT(green, 1000);
    EXPECT_GT(white, 10);
}

// A camera that clears to the sky shows it on every frame, with shadows on or off: the gradient
// from the top colour overhead to the ground colour below the horizon.
TEST_F(GlTest, TheSkyFillsTheViewOnEveryFrame) {
    for (const int shadowMap : {0, 1024}) {
        SCOPED_TRACE(testing::Message() << "shadow map " << shadowMap);
        World world;
        world.NewScene("Sky");
        MakeCamera({0, 0, 0}, {0, 0, 10}, CameraClearFlags::Skybox);
        auto& r = world.GetSystem<gl::SceneRenderer>();
        r.Settings().shadowMapSize = shadowMap;
        const gl::RenderSettings& s = r.Settings();
        for (int frame = 0; frame < 3; ++frame) {
            // Something else in the colour buffer first, which the sky must cover.
            glClearColor(1, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            world.Run(1);
            const gl::Bitmap img = context.ReadPixels();
            auto near = [](const Rgba& p, const Color& c) {
                return std::abs(p.r - c.r * 255) < 25 && std::abs(p.g - c.g * 255) < 25 &&
                       std::abs(p.b - c.b * 255) < 25;
            };
            // The default field of view is 60 degrees: the top and bottom rows look 30 degrees
            // up and down.
            const float up = 0.5f;
            EXPECT_TRUE(near(At(img, kWidth / 2, kHeight - 1),
                             math::Lerp(s.skyHorizon, s.skyTop, std::pow(up, 0.6f))))
                << "frame " << frame;
            EXPECT_TRUE(
                near(At(img, kWidth / 2, 0), math::Lerp(s.skyHorizon, s.skyGround, std::pow(up, 0.4f))))
                << "frame " << frame;
        }
    }
}

// Textured and plain meshes draw with different programs, switched between batches of one frame:
// a white texture leaves a lit surface as it is without one, and a coloured one tints it.
TEST_F(GlTest, TexturedAndPlainMeshesShareOneFrame) {
    // A folder of this process's own: runs of the suite side by side must not share the textures.
    const std::filesystem::path root = testsupport::TempDir("gl-textured-meshes");
    std::filesystem::create_directories(root / "textures");
    auto writeTexture = [&](const char* name, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        gl::Bitmap img;
        img.width = img.height = 2;
        // Filled in place: GCC 12 at -O3 takes an initializer list inserted here for an overflow.
        img.rgba.assign(16, 255);
        for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
            img.rgba[i] = r;
            img.rgba[i + 1] = g;
            img.rgba[i + 2] = b;
        }
        ASSERT_TRUE(gl::WritePng((root / "textures" / (std::string(name) + ".png")).string(), img));
    };
    writeTexture("white", 255, 255, 255);
    writeTexture("green", 0, 255, 0);
    auto textured = [](std::shared_ptr<Material> m, const char* texture) {
        m->SetTexture(texture);
        return m;
    };
    Rgba litCentre[2]{};
    for (const bool whiteTexture : {false, true}) {
        SCOPED_TRACE(testing::Message() << "white texture " << whiteTexture);
        WorldSettings settings;
        settings.assetRoot = root.string();
        World world(settings);
        world.NewScene("Textures");
        Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0}, CameraClearFlags::SolidColor);
        cam->backgroundColor = Color::White();
        auto lit = Solid({0.3f, 0.5f, 0.8f});
        Shape("Lit", PrimitiveMesh::Sphere, {0, 0, 0}, Vector3(1.5f),
              whiteTexture ? textured(lit, "white") : lit);
        Shape("Green", PrimitiveMesh::Cube, {-2, 1, 0}, Vector3(0.6f),
              textured(Unlit(Color::White(), MaterialRenderMode::Opaque), "green"));
        Shape("Red", PrimitiveMesh::Cube, {2, 1, 0}, Vector3(0.6f),
              Unlit({1, 0, 0, 1}, MaterialRenderMode::Opaque));
        world.GetSystem<gl::SceneRenderer>();
        world.Run(1);
        const gl::Bitmap img = context.ReadPixels();
        litCentre[whiteTexture ? 1 : 0] = At(img, kWidth / 2, kHeight / 2);
        const Rgba green = At(img, kWidth / 2 - 96, kHeight / 2 + 48);
        const Rgba red = At(img, kWidth / 2 + 96, kHeight / 2 + 48);
        EXPECT_EQ(green.r, 0);
        EXPECT_EQ(green.g, 255);
        EXPECT_EQ(green.b, 0);
        EXPECT_EQ(red.r, 255);
        EXPECT_EQ(red.g, 0);
        EXPECT_EQ(red.b, 0);
    }
    EXPECT_EQ(litCentre[0].r, litCentre[1].r);
    EXPECT_EQ(litCentre[0].g, litCentre[1].g);
    EXPECT_EQ(litCentre[0].b, litCentre[1].b);
    EXPECT_LT(litCentre[0].r, 250);  // lit, not the background
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace gltest
