#pragma once
#include "engine/cameras/Camera.h"
#include "game/framework/SingleMono.h"

/// The scene's camera, reachable through injection.
class CameraHandler : public SingleMono {
    SWL_REFLECT(CameraHandler);

  public:
    /// The camera on the handler's own object.
    engine::Ref<engine::Camera> Camera;
};
