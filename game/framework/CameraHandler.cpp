/*
 * Registers the camera field for filling from the handler's own object.
 */
#include "game/framework/CameraHandler.h"

SWL_TYPE(CameraHandler, SingleMono) {
    t.Field("Camera", &CameraHandler::Camera, engine::Get);
}
