#pragma once
// Asks the camera on its own object to render a depth texture as well, for shaders that read it.
#include "engine/cameras/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace samples::demo {

class DepthTexture : public engine::Behaviour {
    SWL_REFLECT(DepthTexture);

  public:
    void Start() override;

    engine::Ref<engine::Camera> cam;
};

}  // namespace samples::demo
