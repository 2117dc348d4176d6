// Particles stretched along their velocity (speed lines) against round ones.
#include <gtest/gtest.h>

#include <algorithm>

#include "GlFixtures.h"
#include "engine/fx/ParticleSystem.h"

namespace gltest {
namespace {

/// Width over height of the box around the non-background pixels.
float Elongation(const gl::Bitmap& img) {
    // Starts as an inside-out box, so the first bright pixel sets all four sides.
    int x0 = img.width, x1 = -1, y0 = img.height, y1 = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const Rgba p = At(img, x, y);
            // Background means dark in all three channels; one channel of 80 or more is enough to
            // count.
            if (p.r < 80 && p.g < 80 && p.b < 80)
                continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    // Nothing was drawn. Zero fails both the streak and the round expectation, so an empty picture
    // cannot pass.
    if (x1 < 0)
        return 0;
    // Both end pixels belong to the box, hence the added one: columns 10 to 19 are 10 wide.
    return static_cast<float>(x1 - x0 + 1) / static_cast<float>(y1 - y0 + 1);
}

TEST_F(GlTest, StretchedParticlesDrawAsStreaksAlongTheirMotion) {
    for (const bool stretch : {false, true}) {
        SCOPED_TRACE(stretch ? "stretched" : "round");
        World world;
        world.NewScene("Lines");
        Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0}, CameraClearFlags::SolidColor);
        cam->backgroundColor = Color::Black();
        GameObject* go = GameObject::Create("Lines");
        // Emits along its +Z, turned to move across the view (+X).
        go->GetTransform()->SetRotation(math::Euler({0, 90, 0}));
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->playOnAwake = false;
        // With no emission over time and no automatic start, the one particle from Emit is all
        // there is to measure.
        ps->rateOverTime = 0;
        ps->shape = ParticleShape::Box;  // straight along +Z
        ps->boxSize = Vector3(0);
        // Equal ends leave no spread. Speed 20 times the velocity scale 0.1 is 2, ten times the
        // size of 0.2, well above the ratio of 4 asked for below.
        ps->startSpeed = {20, 20};
        ps->startLifetime = {10, 10};
        ps->startSize = {0.2f, 0.2f};
        ps->startColor = Color::White();
        ps->stretchWithVelocity = stretch;
        ps->velocityScale = 0.1f;
        ps->Emit(1);
        world.GetSystem<gl::SceneRenderer>();
        // A single short step moves the particle just 0.02, which keeps it near the middle of the
        // view.
        world.Run(1, 0.001f);
        const float e = Elongation(context.ReadPixels());
        if (stretch)
            EXPECT_GT(e, 4.0f);
        else
            EXPECT_NEAR(e, 1.0f, 0.5f);
    }
}

}  // namespace
}  // namespace gltest
