/*
 * Sets the camera's depth mode once at start; without a camera it does nothing.
 */
#include "game/samples/demo/DepthTexture.h"

SWL_TYPE(samples::demo::DepthTexture, engine::Behaviour) {}

namespace samples::demo {

void DepthTexture::Start() {
    cam = GetComponent<engine::Camera>();
    if (cam)
        cam->depthTextureMode = engine::DepthTextureMode::Depth;
}

}  // namespace samples::demo
