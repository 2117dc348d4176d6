// The camera rig: which view is live after each request, the aimed views, the
// target group that follows the crowd's living units, and the speed lines.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include "CrowdFixtures.h"
#include "engine/animation/Animator.h"
#include "engine/cameras/Camera.h"
#include "engine/cameras/CameraTargetGroup.h"
#include "engine/cameras/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/fx/ParticleSystem.h"
#include "game/crowd/CameraController.h"
#include "game/crowd/TargetGroupController.h"
#include "game/crowd/Windlines.h"
#include "game/flow/StartMenu.h"
#include "game/framework/WindlinesSignal.h"

using namespace crowdtest;
using engine::Vector3;
using CamState = CameraController::State;

namespace {

/// The crowd with the level's camera rig placed before it, as in a level.
class CameraRigTest : public CrowdTest {
  protected:
    // The rig is passed as `before`, ahead of the crowd, because the crowd's nine units are
    // expected in the group straight after set-up. The override links the crowd's controller to
    // the rig's child "TargetGroup" by the id "rig", so that id and the one in the rig's placement
    // must match. The marker follows the crowd and serves the tests as a target to aim at.
    void LoadRig() {
        Load(R"({"type": "PlayerController",
                 "fields": {"_targetGroupController": {"ref": "rig", "path": "TargetGroup"}}})",
             R"({"id": "marker", "name": "Marker", "position": [3, 0, 20]})",
             R"({"id": "rig", "prefab": "prefabs/CameraRig.json", "name": "CameraRig"})");
        controller = world.FindObjectOfType<CameraController>();
        ASSERT_NE(controller, nullptr);
        rig = controller->GetComponent<engine::CameraStateDrivenRig>();
        brain = world.FindObjectOfType<engine::CameraBrain>();
        group = world.FindObjectOfType<TargetGroupController>()->GetCameraTargetGroup();
        ASSERT_NE(rig, nullptr);
        ASSERT_NE(brain, nullptr);
        ASSERT_NE(group, nullptr);
        // The marker is placed without a parent, so looking through the scene's roots is enough to
        // find it by name.
        for (const auto& root : world.GetScene().Roots())
            if (root->GetName() == "Marker")
                marker = root->GetTransform();
        ASSERT_NE(marker, nullptr);
    }

    std::string AnimState() const { return controller->GetAnimator()->GetCurrentStateName(); }
    // Gives an empty name when no camera is live, so a comparison fails with a readable message
    // and no null pointer is followed.
    std::string Live() const {
        engine::VirtualCamera* v = brain->LiveCamera();
        return v ? v->GetGameObject()->GetName() : "";
    }
    // Skips entries whose target is gone, so the size of the result counts living targets and may
    // be less than the size of `members`.
    std::vector<engine::Transform*> Members() const {
        std::vector<engine::Transform*> out;
        for (const auto& m : group->members)
            if (m.target)
                out.push_back(m.target.Get());
        return out;
    }
    bool IsMember(const engine::Transform* t) const { return group->FindMember(t) >= 0; }

    CameraController* controller = nullptr;
    engine::CameraStateDrivenRig* rig = nullptr;
    engine::CameraBrain* brain = nullptr;
    engine::CameraTargetGroup* group = nullptr;
    engine::Transform* marker = nullptr;
};

TEST_F(CameraRigTest, EachRequestMakesItsViewLive) {
    LoadRig();
    // No request has been sent yet: the rig starts in the same view that a Root request selects.
    EXPECT_EQ(Live(), "CM Run");
    struct Step {
        CamState state;
        bool aimed;
        const char* animatorState;
        const char* live;
    };
    // The steps run in order on one rig, so a row's expectation can rest on the row before it.
    // None keeps "CM Group" because TargetGrpop came just before, and Finish stays on "CM Run"
    // because of the Root request ahead of it. Moving a row means working out its neighbours
    // again.
    const Step steps[] = {
        {CamState::Main, false, "Main", "CM Jump"},
        {CamState::Root, false, "RootMain", "CM Run"},
        {CamState::Fight, true, "Fight", "CM Fight"},
        {CamState::TargetGrpop, false, "TargetGrpop", "CM Group"},
        {CamState::None, false, "TargetGrpop", "CM Group"},  // ignored
        {CamState::Root, false, "RootMain", "CM Run"},
        // The finish view is only aimed; it goes live at the level's end.
        {CamState::Finish, true, "RootMain", "CM Run"},
    };
    for (const Step& s : steps) {
        bus->Fire(CameraControllerSignal(s.state, s.aimed ? marker : nullptr));
        Frame();
        EXPECT_EQ(AnimState(), s.animatorState) << static_cast<int>(s.state);
        // The rig's own choice of child and the brain's final answer are checked apart, so a
        // failure shows which of the two went wrong.
        EXPECT_EQ(rig->LiveChild()->GetGameObject()->GetName(), s.live) << static_cast<int>(s.state);
        EXPECT_EQ(Live(), s.live) << static_cast<int>(s.state);
    }
    // Fight was aimed in the third step and four more requests followed, two of them with a null
    // target for other views. Its aim must outlast them, since a request aims only the view it
    // names.
    EXPECT_EQ(controller->GetVirtualCameraFight()->GetFollow(), marker);
    EXPECT_EQ(controller->GetVirtualCameraFight()->GetLookAt(), marker);
    EXPECT_EQ(controller->GetVirtualCameraFinish()->GetFollow(), marker);
    EXPECT_EQ(controller->GetVirtualCameraFinish()->GetLookAt(), marker);

    // A win with 10 points. The last step of the table has already aimed the finish view, and that
    // is what lets this signal switch to it; the test of a loss without a target covers the other
    // case.
    bus->Fire(FinishLevelHandler::FinishSignal(true, 10, true));
    Frame();
    EXPECT_EQ(AnimState(), "Finish");
    EXPECT_EQ(Live(), "CM Finish");
    // The end of the level also releases the group view, which must no longer follow or look at
    // anything.
    EXPECT_EQ(controller->GetVirtualCameraGroup()->GetFollow(), nullptr);
    EXPECT_EQ(controller->GetVirtualCameraGroup()->GetLookAt(), nullptr);
    // Once the blend is over the camera sees the target in the middle of the view.
    Frame(120);
    engine::Camera* camera = engine::Camera::Main();
    // Viewport coordinates run from 0 to 1 across the screen, so x must lie between 0.4 and 0.6. A
    // positive z means the marker is in front of the camera; a point behind it could still give a
    // plausible x.
    const Vector3 v = camera->WorldToViewportPoint(marker->GetPosition());
    EXPECT_NEAR(v.x, 0.5f, 0.1f);
    EXPECT_GT(v.z, 0);
}

TEST_F(CameraRigTest, ARepeatedRequestIsCarriedOutAgain) {
    LoadRig();
    engine::Animator* animator = controller->GetAnimator();
    bus->Fire(CameraControllerSignal(CamState::Root, nullptr));
    // The state's name is "RootMain" after both requests, so it can't show that the second one did
    // anything. The version does, and no frame runs in between because the request acts inside
    // Fire.
    const auto first = animator->StateVersion();
    bus->Fire(CameraControllerSignal(CamState::Root, nullptr));
    EXPECT_NE(animator->StateVersion(), first);
    EXPECT_EQ(AnimState(), "RootMain");
}

TEST_F(CameraRigTest, ALossWithoutAFinishTargetFreezesTheViewInUse) {
    LoadRig();
    // Moves away from the starting view first. Had the rig stayed on "CM Run", a frozen view would
    // look the same as one that a later Root request had selected.
    bus->Fire(CameraControllerSignal(CamState::Main, nullptr));
    Frame(5);
    ASSERT_EQ(Live(), "CM Jump");
    // With a null target the finish view has nothing to show, so the loss that follows switches
    // the animator off and leaves the current view in place.
    bus->Fire(CameraControllerSignal(CamState::Finish, nullptr));
    bus->Fire(FinishLevelHandler::FinishSignal(false, 0, true));
    EXPECT_FALSE(controller->GetAnimator()->IsEnabled());
    EXPECT_EQ(controller->GetVirtualCameraFinish()->GetFollow(), nullptr);
    // Later requests no longer change the view.
    bus->Fire(CameraControllerSignal(CamState::Root, nullptr));
    // Five frames give the rig and the brain time to react to the Root request, if anything still
    // could.
    Frame(5);
    EXPECT_EQ(AnimState(), "Main");
    EXPECT_EQ(Live(), "CM Jump");
}

TEST_F(CameraRigTest, AnUnknownRequestIsLoggedAndChangesNothing) {
    LoadRig();
    engine::LogCapture log;
    // The value 9 matches no named state. The log capture begins after set-up, so only errors
    // logged from here on are counted.
    bus->Fire(CameraControllerSignal(static_cast<CamState>(9), marker));
    EXPECT_GE(log.Count(engine::LogLevel::Error), 1);
    EXPECT_EQ(AnimState(), "RootMain");
}

TEST_F(CameraRigTest, TheTargetGroupHoldsTheCrowdsLivingUnits) {
    LoadRig();
    // The rows' units joined at set-up.
    EXPECT_EQ(Members().size(), 9u);
    // Nine members in total and nine seated units found among them: together these prove that the
    // group holds nothing else.
    for (std::size_t r = 0; r < 3; ++r)
        for (int d = 0; d < 3; ++d)
            EXPECT_TRUE(IsMember(Seated(r, d)->GetTransform()));
    // Equal weights keep one unit from pulling the group's centre more than another.
    for (const auto& m : group->members) {
        EXPECT_FLOAT_EQ(m.weight, 1);
        EXPECT_FLOAT_EQ(m.radius, 1);
    }

    pc->AddUnits(5);
    // The count is followed without a frame in between, because joining and leaving take effect
    // inside the calls: 9 + 5 = 14, then 13 after a death, 12 after a drop and 10 after two
    // deletions.
    EXPECT_EQ(Members().size(), 14u);

    Unit* dying = Seated(0, 1);
    // Taken before the death, as the check afterwards needs the transform and not the unit.
    engine::Transform* dyingT = dying->GetTransform();
    dying->Died();
    EXPECT_FALSE(IsMember(dyingT));
    EXPECT_EQ(Members().size(), 13u);

    Unit* dropped = Seated(1, 0);
    engine::Transform* droppedT = dropped->GetTransform();
    dropped->Drop(Vector3(0, 2, 5), engine::math::Identity());
    EXPECT_FALSE(IsMember(droppedT));
    EXPECT_EQ(Members().size(), 12u);

    // Units go from the back. The five added ones made a fourth row of three and a fifth of two,
    // so this empties the fifth row.
    pc->DeleteUnits(2);
    EXPECT_EQ(Members().size(), 10u);

    // Taking away what is not a member, or nothing, changes nothing.
    bus->Fire(TargetGroupControllerSignal({engine::Ref<engine::Transform>(marker)}, false));
    bus->Fire(TargetGroupControllerSignal({}, false));
    // An empty add is ordinary traffic: a new row announces itself before it has units.
    bus->Fire(TargetGroupControllerSignal({}, true));
    EXPECT_EQ(Members().size(), 10u);
    Frame();
    // The group's object stands among its members.
    EXPECT_LT(engine::math::Distance(group->GetTransform()->GetPosition(), pc->GetRootMain()->GetPosition()),
              2.0f);
}

TEST_F(CameraRigTest, SpeedLinesPlayWhileFlyingAndStopAtTheRunAndTheEnd) {
    LoadRig();
    engine::ParticleSystem* lines = world.FindObjectOfType<Windlines>()->GetParticleSystem();
    ASSERT_NE(lines, nullptr);
    EXPECT_FALSE(lines->IsPlaying());
    bus->Fire(WindlinesSignal(true));
    EXPECT_TRUE(lines->IsPlaying());
    // Playing alone doesn't prove that particles appear, so ten frames pass before they are
    // counted.
    Frame(10);
    EXPECT_GT(lines->ParticleCount(), 0);
    // The running routine stops them one frame after it starts.
    bus->Fire(StartMenu::OnStartLevel{});
    EXPECT_TRUE(lines->IsPlaying());
    Frame();
    EXPECT_FALSE(lines->IsPlaying());
    // Starts the lines again so that the finish has something to stop. Unlike the run, it stops
    // them within Fire, without waiting for a frame.
    bus->Fire(WindlinesSignal(true));
    bus->Fire(FinishLevelHandler::FinishSignal(false, 0, true));
    EXPECT_FALSE(lines->IsPlaying());
}

}  // namespace
