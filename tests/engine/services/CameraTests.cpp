#include "ServicesFixture.h"
#include "engine/cameras/CameraTargetGroup.h"
#include "engine/cameras/VirtualCamera.h"

using namespace engine;
using namespace svctest;

using CameraTest = ServicesTest;

// The framing radius the cameras use is the frame's own: the same as asking now, and asked again once
// the members changed or the frame moved on.
TEST_F(CameraTest, TheFramedRadiusIsTheFramesBoundingRadius) {
    auto* group = GameObject::Create("Group")->AddComponent<CameraTargetGroup>();
    Transform* a = GameObject::Create("A")->GetTransform();
    Transform* b = GameObject::Create("B")->GetTransform();
    a->SetPosition({0, 0, 0});
    b->SetPosition({4, 0, 0});
    group->AddMember(a, 1, 1);
    group->AddMember(b, 1, 1);
    world.Tick(1 / 60.0f);
    EXPECT_EQ(group->GetTransform()->GetPosition(), Vector3(2, 0, 0));
    EXPECT_FLOAT_EQ(group->FramedRadius(), 3.0f);
    EXPECT_FLOAT_EQ(group->FramedRadius(), group->BoundingRadius());
    Transform* c = GameObject::Create("C")->GetTransform();
    c->SetPosition({2, 0, 10});
    group->AddMember(c, 1, 2);  // same frame: the new member counts at once
    EXPECT_FLOAT_EQ(group->FramedRadius(), group->BoundingRadius());
    EXPECT_GT(group->FramedRadius(), 8.0f);
    world.Tick(1 / 60.0f);
    b->SetPosition({40, 0, 0});  // moved after the frame's update: the next frame sees it
    world.Tick(1 / 60.0f);
    EXPECT_FLOAT_EQ(group->FramedRadius(), group->BoundingRadius());
    EXPECT_GT(group->FramedRadius(), 20.0f);
}

TEST_F(CameraTest, TargetGroupGivesWeightedCentreAndBounds) {
    auto* group = GameObject::Create("Group")->AddComponent<CameraTargetGroup>();
    Transform* a = GameObject::Create("A")->GetTransform();
    Transform* b = GameObject::Create("B")->GetTransform();
    Transform* c = GameObject::Create("C")->GetTransform();
    a->SetPosition({0, 0, 0});
    b->SetPosition({4, 0, 0});
    c->SetPosition({0, 0, 8});
    group->AddMember(a, 1, 1);
    group->AddMember(b, 3, 2);
    group->AddMember(a, 5, 5);  // already a member: unchanged
    EXPECT_EQ(group->members.size(), 2u);
    EXPECT_EQ(group->Center(), Vector3(3, 0, 0));
    Bounds bounds = group->GetBounds();
    EXPECT_EQ(bounds.min, Vector3(-1, -2, -2));
    EXPECT_EQ(bounds.max, Vector3(6, 2, 2));

    group->RemoveMember(c);  // not a member: nothing changes
    EXPECT_EQ(group->members.size(), 2u);
    group->AddMember(c, 0, 1);  // weight 0 takes no part
    EXPECT_EQ(group->Center(), Vector3(3, 0, 0));

    Destroy(b->GetGameObject());
    world.Tick(1 / 60.0f);
    world.Tick(1 / 60.0f);  // the group drops the dead member and moves to its centre
    EXPECT_EQ(group->members.size(), 2u);
    EXPECT_EQ(group->Center(), Vector3(0, 0, 0));
    EXPECT_EQ(group->GetTransform()->GetPosition(), Vector3(0, 0, 0));
    group->RemoveMember(a);
    group->RemoveMember(c);
    EXPECT_TRUE(group->IsEmpty());
    EXPECT_EQ(group->GetBounds().Size(), Vector3(0));
}

TEST_F(CameraTest, LiveVirtualCameraFollowsTheControllerStateAndTheCameraBlendsToIt) {
    Load(R"({"objects": [
      {"id": "cam", "name": "Main Camera", "components": [
         {"type": "engine::Camera", "fields": {"isMainCamera": true}},
         {"type": "engine::CameraBrain", "fields": {"defaultBlend": 0}}]},
      {"id": "target", "name": "Target", "position": [10, 0, 0]},
      {"id": "rig", "name": "Rig", "components": [
         {"type": "engine::Animator", "fields": {"controller": {
            "states": [{"name": "RootMain"}, {"name": "Fight"}, {"name": "Finish"}]}}},
         {"type": "engine::CameraStateDrivenRig", "fields": {"defaultBlend": 0.5, "instructions": [
            {"state": "RootMain", "camera": {"ref": "vmain"}},
            {"state": "Fight", "camera": {"ref": "vfight"}, "blend": 1.0}]}}],
       "children": [
         {"id": "vmain", "name": "VMain", "position": [0, 5, -10],
          "components": [{"type": "engine::VirtualCamera"}]},
         {"id": "vfight", "name": "VFight", "components": [{"type": "engine::VirtualCamera",
            "fields": {"follow": {"ref": "target"}, "lookAt": {"ref": "target"},
                       "followOffset": [0, 3, -6], "fieldOfView": 40}}]}]}]})");
    auto* camera = Find<Camera>("Main Camera");
    auto* rig = Find<CameraStateDrivenRig>("Rig");
    auto* animator = Find<Animator>("Rig");
    ASSERT_TRUE(camera && rig && animator);
    EXPECT_EQ(Camera::Main(), camera);

    world.Tick(1 / 60.0f);
    EXPECT_EQ(rig->LiveChild(), Find<VirtualCamera>("VMain"));
    EXPECT_EQ(camera->GetTransform()->GetPosition(), Vector3(0, 5, -10));

    animator->Play("Fight");
    world.Tick(1 / 60.0f);
    EXPECT_EQ(rig->LiveChild(), Find<VirtualCamera>("VFight"));
    EXPECT_TRUE(rig->IsBlending());
    const Vector3 mid = camera->GetTransform()->GetPosition();
    EXPECT_GT(mid.x, 0.0f);
    EXPECT_LT(mid.x, 10.0f);  // on its way, not there yet
    world.Run(70);
    EXPECT_FALSE(rig->IsBlending());
    EXPECT_NEAR(glm::distance(camera->GetTransform()->GetPosition(), Vector3(10, 3, -6)), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40.0f);
    // Looks at the target.
    EXPECT_GT(glm::dot(camera->GetTransform()->Forward(), math::Normalized(Vector3(0, -3, 6))), 0.999f);

    // A state missing from the table keeps the live camera; a disabled controller freezes it.
    animator->Play("Finish");
    world.Run(2);
    EXPECT_EQ(rig->LiveChild(), Find<VirtualCamera>("VFight"));
    animator->SetEnabled(false);
    animator->Play("RootMain");
    world.Run(2);
    EXPECT_EQ(rig->LiveChild(), Find<VirtualCamera>("VFight"));
}

TEST_F(CameraTest, ScreenAndWorldPointsRoundTrip) {
    auto* cam = GameObject::Create("Cam")->AddComponent<Camera>();
    cam->GetTransform()->SetPosition({0, 2, -10});
    const Vector3 world_{1, 3, 5};
    const Vector3 s = cam->WorldToScreenPoint(world_);
    EXPECT_NEAR(s.z, 15.0f, 1e-4f);
    EXPECT_GT(s.x, 540.0f);  // right of the centre
    EXPECT_GT(s.y, 960.0f);  // above it
    const Vector3 back = cam->ScreenToWorldPoint(s);
    EXPECT_NEAR(glm::distance(back, world_), 0.0f, 1e-3f);
    const ViewRay r = cam->ScreenPointToRay(Vector2(s));
    EXPECT_NEAR(glm::length(glm::cross(r.direction, math::Normalized(world_ - r.origin))), 0.0f, 1e-4f);
    const auto planes = cam->FrustumPlanes();
    EXPECT_TRUE(Camera::TestPlanesAABB(planes, Vector3(-1), Vector3(1)));
    EXPECT_FALSE(Camera::TestPlanesAABB(planes, Vector3(-1, -1, -30), Vector3(1, 1, -20)));  // behind
}
