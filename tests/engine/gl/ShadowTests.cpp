// Shadows of small, distant bodies: cast onto the ground at their feet in the view, they must
// land where the light puts them, darken the ground as the shadow map's shadows do, and darken it
// once where they overlap or fall into another shadow.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "GlFixtures.h"
#include "engine/gl/Bitmap.h"

using namespace gltest;

namespace {

std::shared_ptr<Material> Unlit(Color c) {
    auto m = Solid(c);
    m->SetShader("Unlit/Color");
    return m;
}

struct ShadowScene {
    World world;
    Camera* camera = nullptr;
    Vector3 light;
    gl::Bitmap image;
    gl::RenderStats stats;
    GameObject* ground = nullptr;

    explicit ShadowScene(CameraClearFlags clear = CameraClearFlags::SolidColor) {
        world.NewScene("Shadows");
        camera = MakeCamera({0, 7, -10}, {0, 0, 1}, clear);
        camera->backgroundColor = Color::Black();
        auto& r = world.GetSystem<gl::SceneRenderer>();
        r.Settings().shadowStrength = 0.75f;
        light = glm::normalize(r.Settings().lightDirection);
        // Matte green ground (no highlight, not so bright that the sun saturates it), lit, to
        // catch the shadows.
        auto ground = Solid({0, 0.6f, 0, 1});
        ground->SetFloat("_Glossiness", 0.0f);
        this->ground = Shape("Ground", PrimitiveMesh::Plane, {0, 0, 0}, Vector3(4), ground);
    }
    void Render(gl::OffscreenContext& context) {
        world.Run(1);
        image = context.ReadPixels();
        stats = world.GetSystem<gl::SceneRenderer>().LastFrame();
    }
    /// Where the light puts the shadow of a point of the world on the ground.
    Vector3 OnGround(const Vector3& p) const { return p - light * (p.y / light.y); }
    Rgba At(const Vector3& world) const {
        const Vector4 c = camera->ViewProjectionMatrix() * Vector4(world, 1);
        const int x = static_cast<int>((c.x / c.w * 0.5f + 0.5f) * kWidth);
        const int y = static_cast<int>((c.y / c.w * 0.5f + 0.5f) * kHeight);
        return gltest::At(image, std::clamp(x, 0, kWidth - 1), std::clamp(y, 0, kHeight - 1));
    }
};

bool Ground(const Rgba& c) {
    return c.r < 40 && c.b < 40 && c.g > 60;
}

}  // namespace

// A unit a few dozen pixels tall: its shadow lies on the ground from its feet away from the light,
// as dark as the shadow map makes the ground under a cube, and none falls on the light's side.
TEST_F(GlTest, ADistantBodysShadowFallsOnTheGroundWhereItStands) {
    ShadowScene s;
    auto white = Unlit({1, 1, 1, 1});
    MakeUnit({-1.5f, 0, 3}, white);
    // A cube on a post casts into the shadow map: its shadow on the ground is the reference shade.
    const Vector3 cube(2.5f, 1.2f, 0);
    Shape("Cube", PrimitiveMesh::Cube, cube, Vector3(0.8f), Unlit({1, 0, 0, 1}));
    s.Render(context);
    ASSERT_EQ(s.stats.bodies, 1);

    const Rgba sun = s.At({-3.5f, 0, 1});
    const Rgba underCube = s.At(s.OnGround(cube));
    // The unit's trunk and its shadow's middle (the hips at 0.8 up), and the same distance toward
    // the light.
    const Vector3 hips(-1.5f, 0.8f, 3);
    const Vector3 shade = s.OnGround(hips);
    const Vector3 lightSide = Vector3(-1.5f, 0, 3) * 2.0f - shade;
    const Rgba inShadow = s.At(shade), other = s.At(lightSide);
    ASSERT_TRUE(Ground(sun));
    ASSERT_TRUE(Ground(underCube));
    ASSERT_TRUE(Ground(inShadow)) << inShadow.r << " " << inShadow.g << " " << inShadow.b;
    ASSERT_TRUE(Ground(other));
    EXPECT_LT(underCube.g, sun.g - 40);
    EXPECT_NEAR(inShadow.g, underCube.g, 6);
    EXPECT_NEAR(other.g, sun.g, 2);
    if (const char* keep = std::getenv("SWL_KEEP_PNG"))
        gl::WritePng(std::string(keep) + "blob.png", s.image);
}

// Units close together cast shadows that overlap: the ground there is no darker than under one,
// nor where a unit's shadow falls into the shadow of a roof above it.
TEST_F(GlTest, OverlappingShadowsOfDistantBodiesDarkenTheGroundOnce) {
    ShadowScene s;
    auto white = Unlit({1, 1, 1, 1});
    // Two units one behind the other along the light's way over the ground.
    const Vector3 way = glm::normalize(Vector3(s.light.x, 0, s.light.z));
    const Vector3 a(-2, 0, 2), b = a + way * 0.35f;
    MakeUnit(a, white);
    MakeUnit(b, white);
    // A unit under a roof high above it.
    const Vector3 c(2, 0, 4);
    const float high = 5;
    Shape("Roof", PrimitiveMesh::Cube, c - s.light * (high / -s.light.y), {2.5f, 0.1f, 2.5f},
          Unlit({1, 0, 0, 1}));
    MakeUnit(c, white);
    s.Render(context);
    ASSERT_EQ(s.stats.bodies, 3);

    const Rgba sun = s.At({-3.5f, 0, 1});
    // Past the second unit's feet, where both shadows lie, and the far end of the second's alone.
    const Rgba both = s.At(s.OnGround(b + Vector3(0, 0.5f, 0)));
    const Rgba one = s.At(s.OnGround(b + Vector3(0, 1.5f, 0)));
    // Under the roof: beside the unit, and where its own shadow falls.
    const Rgba roof = s.At(c + Vector3(-0.6f, 0, 0.6f));
    const Rgba roofAndUnit = s.At(s.OnGround(c + Vector3(0, 0.8f, 0)));
    for (const Rgba& p : {sun, both, one, roof, roofAndUnit})
        ASSERT_TRUE(Ground(p)) << p.r << " " << p.g << " " << p.b;
    EXPECT_LT(one.g, sun.g - 40);
    EXPECT_NEAR(both.g, one.g, 4);
    EXPECT_LT(roof.g, sun.g - 40);
    EXPECT_NEAR(roofAndUnit.g, roof.g, 4);
    if (const char* keep = std::getenv("SWL_KEEP_PNG"))
        gl::WritePng(std::string(keep) + "blobs.png", s.image);
}

// A unit at the ground's edge: its shadow darkens the ground but not the background beyond it,
// where there is nothing to fall on (a crowd's tail off the track, a unit falling off its side),
// whether the background is a cleared colour or the sky drawn behind the surfaces.
TEST_F(GlTest, ADistantBodysShadowFallsOnlyOnASurface) {
    for (const CameraClearFlags clear : {CameraClearFlags::SolidColor, CameraClearFlags::Skybox}) {
        SCOPED_TRACE(clear == CameraClearFlags::Skybox ? "sky" : "solid colour");
        ShadowScene s(clear);
        s.camera->backgroundColor = Color(0.5f, 0.5f, 0.5f, 1);
        auto white = Unlit({1, 1, 1, 1});
        s.ground->SetActive(false);
        // A narrow strip of ground under the unit's feet only, across the light's way.
        auto green = Solid({0, 0.6f, 0, 1});
        green->SetFloat("_Glossiness", 0.0f);
        const Vector3 feet(-1, 0, 3);
        Shape("Strip", PrimitiveMesh::Cube, feet - Vector3(0, 0.05f, 0), {0.5f, 0.1f, 0.5f}, green);
        Transform* unit = MakeUnit(feet, white);
        // Far along its shadow, past the strip, and on the strip just beyond its feet.
        const Vector3 beyond = s.OnGround(feet + Vector3(0, 1.4f, 0));
        const Vector3 onStrip = s.OnGround(feet + Vector3(0, 0.25f, 0));
        unit->GetGameObject()->SetActive(false);
        s.Render(context);
        const Rgba bare = s.At(beyond), bareStrip = s.At(onStrip);
        unit->GetGameObject()->SetActive(true);
        s.Render(context);
        ASSERT_EQ(s.stats.bodies, 1);
        ASSERT_TRUE(Ground(bareStrip)) << bareStrip.r << " " << bareStrip.g << " " << bareStrip.b;
        EXPECT_LT(s.At(onStrip).g, bareStrip.g - 40);
        // The background keeps its colour, exactly.
        const Rgba after = s.At(beyond);
        EXPECT_EQ(after.r, bare.r);
        EXPECT_EQ(after.g, bare.g);
        EXPECT_EQ(after.b, bare.b);
        if (clear == CameraClearFlags::SolidColor) {
            EXPECT_NEAR(after.r, 128, 3);
            EXPECT_NEAR(after.g, 128, 3);
            EXPECT_NEAR(after.b, 128, 3);
        }
        if (const char* keep = std::getenv("SWL_KEEP_PNG"))
            gl::WritePng(
                std::string(keep) + (clear == CameraClearFlags::Skybox ? "blobsky.png" : "blobedge.png"),
                s.image);
    }
}
