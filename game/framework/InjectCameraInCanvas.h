#pragma once
#include "engine/ui/Canvas.h"
#include "game/framework/CameraHandler.h"
#include "game/framework/InjectedMono.h"

/// Makes the canvas on its object render with the scene's camera from start-up on.
class InjectCameraInCanvas : public InjectedMono {
    SWL_REFLECT(InjectCameraInCanvas);

  public:
    void OnSyncStart() override;

  private:
    engine::Ref<CameraHandler> _cameraHandler;
    engine::Ref<engine::Canvas> _canvas;
};
