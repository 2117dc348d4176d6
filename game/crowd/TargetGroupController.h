#pragma once
#include "engine/core/Object.h"
#include "game/framework/InjectedMono.h"

namespace engine {
class CameraTargetGroup;
}
struct TargetGroupControllerSignal;

/// Keeps the camera target group in step with the crowd: units join when they
/// are created and leave when they die, drop or are taken away.
class TargetGroupController : public InjectedMono {
    SWL_REFLECT(TargetGroupController);

  public:
    void OnSyncStart() override;
    void TargetGroupControllerSignal(const ::TargetGroupControllerSignal& signal);

    engine::CameraTargetGroup* GetCameraTargetGroup() const { return _cameraTargetGroup.Get(); }

  private:
    engine::Ref<engine::CameraTargetGroup> _cameraTargetGroup;
};
