/*
 * Checks the ground test for colliders and the rigid body helpers against objects placed in an
 * engine world. The ground tests work out the box's surface height and the expected distance limit
 * with their own formulas, then put a collider just inside or just outside that limit. They query
 * without ticking the world, so the capsule and sphere builders synchronise poses to physics
 * themselves. The body tests call a helper and, for jumps and rotations, step the world before
 * reading the result.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <cmath>
#include <numbers>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/utils/ColliderExtensionMethods.h"
#include "game/utils/LayerNames.h"
#include "game/utils/RigidbodyExtensionMethods.h"

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

namespace {

// Same comparison as the shared helper, but with a default tolerance of 1e-3 instead of 1e-4.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
    testsupport::ExpectNear(a, b, eps);
}

class GroundTest : public testing::Test {
  protected:
    engine::World world;

    // A wide box whose top face passes through the origin's vertical at height SurfaceHeight(),
    // tilted by `slope` degrees about z.
    GameObject* Ground(float slope, int layer = 0) {
        GameObject* g = GameObject::Create("ground");
        g->SetLayer(layer);
        g->GetTransform()->SetPosition({0, -0.5f, 0});
        g->GetTransform()->SetRotation(engine::math::Euler(0, 0, slope));
        g->AddComponent<engine::BoxCollider>()->SetSize({40, 1, 40});
        return g;
    }
    // The top face lies 0.5 from the box's centre along its normal, which is 0.5 / cos(slope)
    // measured vertically, and the centre is at -0.5. Flat gives 0; 30 degrees gives 0.577 - 0.5 =
    // 0.077.
    static float SurfaceHeight(float slope) {
        return 0.5f / std::cos(slope * std::numbers::pi_v<float> / 180) - 0.5f;
    }
    engine::CapsuleCollider* Capsule(float bottomY, float scale = 1) {
        GameObject* c = GameObject::Create("capsule");
        c->GetTransform()->SetLocalScale(Vector3(scale));
        // Half the height equals the scale, so at scale 2 the centre sits 2 above bottomY.
        c->GetTransform()->SetPosition({0, bottomY + scale, 0});  // radius 0.5, height 2
        auto* col = c->AddComponent<engine::CapsuleCollider>();
        // No tick runs between placing the capsule and the query, so the new pose must be pushed
        // to physics here.
        engine::Physics::SyncTransforms();
        return col;
    }
    // A round bottom of radius r touching a slope leaves its lowest point r / cos(slope) - r above
    // the surface, measured vertically; 0.02 is slack on top. For r = 0.5 and 30 degrees that is
    // 0.077 + 0.02 = 0.097.
    static float Threshold(float r, float slope) {
        return r / std::cos(slope * std::numbers::pi_v<float> / 180) - r + 0.02f;
    }
};

TEST_F(GroundTest, FlatGroundRightUnderTheCollider) {
    Ground(0);
    EXPECT_TRUE(ColliderExtensionMethods::IsGrounded(*Capsule(0)));
    // On flat ground the limit is just the 0.02 slack: a gap of 0.005 gives a hit distance of
    // 0.015 and passes, while 0.05 gives 0.06 and fails.
    EXPECT_TRUE(ColliderExtensionMethods::IsGrounded(*Capsule(0.005f)));
    EXPECT_FALSE(ColliderExtensionMethods::IsGrounded(*Capsule(0.05f)));
}

TEST_F(GroundTest, SlopeBelowTheLimitUsesTheWidenedThreshold) {
    const float slope = 30;
    Ground(slope);
    const float surface = SurfaceHeight(slope);
    const float threshold = Threshold(0.5f, slope);
    // The ray starts 0.01 above the bottom point, so the hit distance is gap + 0.01.
    EXPECT_TRUE(ColliderExtensionMethods::IsGrounded(*Capsule(surface + threshold - 0.01f - 0.005f)));
    EXPECT_FALSE(ColliderExtensionMethods::IsGrounded(*Capsule(surface + threshold - 0.01f + 0.005f)));
}

TEST_F(GroundTest, SlopeAtOrAboveTheLimitIsNotGround) {
    Ground(50);
    auto* capsule = Capsule(SurfaceHeight(50));
    EXPECT_FALSE(ColliderExtensionMethods::IsGrounded(*capsule));
    // The same capsule passes once the limit is raised to 60, so the slope caused the refusal
    // above, not the distance.
    EXPECT_TRUE(ColliderExtensionMethods::IsGrounded(*capsule, 60));
}

TEST_F(GroundTest, ScaledRadiusAndIgnoredLayer) {
    Ground(30);
    const float surface = SurfaceHeight(30);
    // Scale 2: r = 1, so the threshold doubles its slope part.
    const float threshold = Threshold(1.0f, 30);
    // With the ray's 0.01 offset these two gaps give hit distances 0.005 below and 0.005 above the
    // limit of about 0.175.
    EXPECT_TRUE(ColliderExtensionMethods::IsGrounded(*Capsule(surface + threshold - 0.015f, 2)));
    EXPECT_FALSE(ColliderExtensionMethods::IsGrounded(*Capsule(surface + threshold - 0.005f, 2)));
}

TEST_F(GroundTest, GroundOnTheIgnoreRaycastLayerIsNotSeen) {
    Ground(0, LayerNames::IgnoreRaycast);
    // This capsule height passes on layer 0 in the flat test, so only the layer can make it fail
    // here.
    EXPECT_FALSE(ColliderExtensionMethods::IsGrounded(*Capsule(0)));
}

TEST_F(GroundTest, SphereForm) {
    Ground(0);
    auto sphere = [&](float bottomY) {
        GameObject* s = GameObject::Create("sphere");
        s->GetTransform()->SetPosition({0, bottomY + 0.5f, 0});
        auto* col = s->AddComponent<engine::SphereCollider>();
        engine::Physics::SyncTransforms();
        return col;
    };
    EXPECT_TRUE(ColliderExtensionMethods::IsGrounded(*sphere(0)));
    EXPECT_FALSE(ColliderExtensionMethods::IsGrounded(*sphere(0.1f)));
    // Nothing under it at all.
    GameObject* s = GameObject::Create("high");
    // The box reaches 20 units from the origin along x and z, far short of this spot.
    s->GetTransform()->SetPosition({100, 0, 100});
    EXPECT_FALSE(ColliderExtensionMethods::IsGrounded(*s->AddComponent<engine::SphereCollider>()));
}

class RigidbodyTest : public testing::Test {
  protected:
    engine::World world;
    engine::Rigidbody* Body() {
        GameObject* go = GameObject::Create("body");
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->SetUseGravity(false);
        return rb;
    }
};

TEST_F(RigidbodyTest, ChangeDirectionKeepsSpeedAndDoesNotNormalise) {
    engine::Rigidbody* rb = Body();
    rb->SetVelocity({3, 4, 0});
    // The new velocity is the old speed times the direction as given: 5 * (0, 0, 1), then 5 * (0,
    // 2, 0), which doubles the speed to 10.
    RigidbodyExtensionMethods::ChangeDirection(*rb, {0, 0, 1});
    ExpectNear(rb->GetVelocity(), {0, 0, 5});
    RigidbodyExtensionMethods::ChangeDirection(*rb, {0, 2, 0});
    ExpectNear(rb->GetVelocity(), {0, 10, 0});
}

TEST_F(RigidbodyTest, JumpAlongTheBodysUpIgnoringMass) {
    engine::Rigidbody* rb = Body();
    rb->SetMass(50);
    rb->GetTransform()->SetRotation(engine::math::Euler(0, 0, 90));
    const Vector3 up = rb->GetTransform()->Up();
    RigidbodyExtensionMethods::Jump(*rb);
    world.Tick(0.02f);
    // The default jump adds a speed of 5 along up. If mass counted, a body of 50 would reach only
    // 0.1; gravity is off in Body(), so the step adds nothing else.
    ExpectNear(rb->GetVelocity(), up * 5.0f, 1e-2f);
}

TEST_F(RigidbodyTest, Freezes) {
    engine::Rigidbody* rb = Body();
    RigidbodyExtensionMethods::FreezePosition(*rb);
    EXPECT_EQ(rb->GetConstraints(), engine::RigidbodyConstraints::FreezePosition);
    RigidbodyExtensionMethods::FreezeRotation(*rb);
    // Each call replaces the constraints instead of adding to them, so the position freeze is gone
    // here.
    EXPECT_EQ(rb->GetConstraints(), engine::RigidbodyConstraints::FreezeRotation);
    RigidbodyExtensionMethods::FreezeAll(*rb);
    EXPECT_EQ(rb->GetConstraints(), engine::RigidbodyConstraints::FreezeAll);
}

TEST_F(RigidbodyTest, RotateInWorldAndSelfSpace) {
    engine::Rigidbody* rb = Body();
    rb->SetIsKinematic(true);
    RigidbodyExtensionMethods::Rotate(*rb, 0, 90, 0, RigidbodyExtensionMethods::Space::World);
    world.Tick(0.02f);
    EXPECT_NEAR(engine::math::Angle(rb->GetRotation(), engine::math::Euler(0, 90, 0)), 0, 0.1);

    // Self: the axis is first mapped through the body's transform.
    const Quaternion start = rb->GetRotation();
    // Taken before the tick, because the step turns the transform and would change the mapping.
    // After the 90 degree turn about y, local x maps to about (0, 0, -1).
    const Vector3 mapped = rb->GetTransform()->TransformDirection({1, 0, 0});
    RigidbodyExtensionMethods::Rotate(*rb, Vector3(1, 0, 0), 30);
    world.Tick(0.02f);
    EXPECT_NEAR(engine::math::Angle(rb->GetRotation(), start * engine::math::AngleAxis(30, mapped)), 0, 0.1);

    const Quaternion before = rb->GetRotation();
    // In this form the vector holds Euler angles, and it is mapped through the transform like an
    // axis before being applied on the right of the current rotation.
    const Vector3 angles = rb->GetTransform()->TransformDirection({0, 0, 20});
    RigidbodyExtensionMethods::Rotate(*rb, Vector3(0, 0, 20));
    world.Tick(0.02f);
    EXPECT_NEAR(engine::math::Angle(rb->GetRotation(), before * engine::math::Euler(angles)), 0, 0.1);
}

}  // namespace
