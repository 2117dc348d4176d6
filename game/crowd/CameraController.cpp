/*
 * Picks the live camera view by playing animator states, and points the fight and finish views at
 * the targets it is sent. Requests come as signals on the scene's bus, while the boss view is
 * triggered by the static PlayerController::OnTransformToMegaUnit. The finish takes two steps: a
 * request with State::Finish only hands the target to the finish camera, and FinishSignal then
 * switches to it, so the request has to be fired first.
 */
#include "game/crowd/CameraController.h"

#include <string>

#include "engine/animation/Animator.h"
#include "engine/cameras/Camera.h"
#include "engine/cameras/VirtualCamera.h"
#include "engine/core/Transform.h"
#include "game/crowd/PlayerController.h"
#include "game/crowd/Unit.h"
#include "game/framework/CameraControllerSignal.h"
#include "game/framework/MutantSignal.h"
#include "game/framework/SignalBus.h"

void CameraController::OnSyncStart() {
    if (!_signalBus)
        return;
    _signalBus->Sub(this, &CameraController::CameraControllerSignal);
    _signalBus->Sub(this, &CameraController::FinishSignal);
    _signalBus->Sub(this, &CameraController::MutantSignal);
    // The fight proper begins when the merged fighter has reached the boss: both stand still,
    // so a view closer than the running one frames them and their bars.
    PlayerController::OnTransformToMegaUnit.Add(
        [self = engine::Ref<CameraController>(this)] {
            // The event is static and outlives the scene, so the handler reaches the rig through a
            // Ref, and naming the rig as owner lets the event drop the entry once the rig is
            // destroyed.
            CameraController* c = self.Get();
            if (c && c->_virtualCameraBoss)
                c->SwitchTo(kBoss);
        },
        this);
}

void CameraController::MutantSignal(const ::MutantSignal& signal) {
    // One strength above 0 is enough for a beat; it is skipped only when both are 0 or less.
    if (!signal.isDied || (_beatShake <= 0 && _beatZoom <= 0))
        return;
    engine::Camera* main = engine::Camera::Main();
    if (auto* brain = main ? main->GetComponent<engine::CameraBrain>() : nullptr)
        brain->Beat(_beatShake, _beatZoom, _beatTime);
}

void CameraController::SwitchTo(const char* state) {
    if (engine::Animator* animator = _animator.Get())
        animator->Play(state);
}

void CameraController::CameraControllerSignal(const ::CameraControllerSignal& signal) {
    // Only the Fight and Finish cases use the target. A null one is passed on as it is, and for
    // Finish it makes FinishSignal freeze the view.
    engine::Transform* target = signal.target.Get();
    switch (signal.state) {
        case State::None:
            return;
        case State::Root:
            SwitchTo(kRootMain);
            return;
        case State::Main:
            SwitchTo(kMain);
            return;
        case State::Fight:
            SwitchTo(kFight);
            if (engine::VirtualCamera* fight = _virtualCameraFight.Get()) {
                fight->SetFollow(target);
                fight->SetLookAt(target);
            }
            return;
        case State::TargetGrpop:
            SwitchTo(kTargetGrpop);
            return;
        case State::Finish:
            // The view goes live at the level's end, which always follows this request.
            if (engine::VirtualCamera* finish = _virtualCameraFinish.Get()) {
                finish->SetFollow(target);
                finish->SetLookAt(target);
            }
            return;
    }
    // Each case above returns, so only a state without a case gets here.
    throw NotImplementedError("CameraController: no view for state " +
                              std::to_string(static_cast<int>(signal.state)));
}

void CameraController::FinishSignal(const FinishLevelHandler::FinishSignal&) {
    // The group view lets go of its target, so it no longer follows the crowd once the level has
    // ended.
    if (engine::VirtualCamera* group = _virtualCameraGroup.Get()) {
        group->SetFollow(nullptr);
        group->SetLookAt(nullptr);
    }
    engine::VirtualCamera* finish = _virtualCameraFinish.Get();
    // The finish camera has a target only if a State::Finish request brought one. A crowd lost
    // before any boss fight sends null, for example, and the running view is then kept by
    // switching the animator off.
    if (finish && finish->GetFollow()) {
        SwitchTo(kFinish);
    } else if (engine::Animator* animator = _animator.Get()) {
        // Without a finish target the view in use stays where it is.
        animator->SetEnabled(false);
    }
}

SWL_TYPE(CameraController, InjectedMono) {
    t.Field("_virtualCameraMain", &CameraController::_virtualCameraMain);
    t.Field("_virtualCameraGroup", &CameraController::_virtualCameraGroup);
    t.Field("_virtualCameraFight", &CameraController::_virtualCameraFight);
    t.Field("_virtualCameraFinish", &CameraController::_virtualCameraFinish);
    t.Field("_virtualCameraBoss", &CameraController::_virtualCameraBoss);
    t.Field("_animator", &CameraController::_animator, engine::Get);
    t.Field("_beatShake", &CameraController::_beatShake);
    t.Field("_beatZoom", &CameraController::_beatZoom);
    t.Field("_beatTime", &CameraController::_beatTime);
}

namespace {
// The constant exists only so that the lambda runs during static initialisation and fills the name
// table. The numbers have to agree with the values of the enum.
const bool kStateNames = [] {
    engine::EnumNames<CameraController::State>::Table() = {{"None", 0},  {"Root", 1},        {"Main", 2},
                                                           {"Fight", 3}, {"TargetGrpop", 4}, {"Finish", 5}};
    return true;
}();
}  // namespace
