/*
 * Applies crowd changes to the camera's target group: each signal carries a list of transforms and
 * one flag that adds or removes them.
 */
#include "game/crowd/TargetGroupController.h"

#include "engine/cameras/CameraTargetGroup.h"
#include "game/framework/SignalBus.h"
#include "game/framework/TargetGroupControllerSignal.h"

void TargetGroupController::OnSyncStart() {
    if (_signalBus)
        _signalBus->Sub(this, &TargetGroupController::TargetGroupControllerSignal);
}

// The leading :: picks the signal struct, since inside the class the plain name means this method.
void TargetGroupController::TargetGroupControllerSignal(const ::TargetGroupControllerSignal& signal) {
    engine::CameraTargetGroup* group = _cameraTargetGroup.Get();
    if (!group)
        return;
    for (const auto& target : signal.targets) {
        engine::Transform* t = target.Get();
        // Targets already destroyed are skipped.
        if (!t)
            continue;
        if (signal.isAdd)
            group->AddMember(t, 1, 1);
        else
            group->RemoveMember(t);
    }
}

SWL_TYPE(TargetGroupController, InjectedMono) {
    t.Field("_cameraTargetGroup", &TargetGroupController::_cameraTargetGroup, engine::Get);
}
