#include "game/framework/InjectCameraInCanvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

void InjectCameraInCanvas::OnSyncStart() {
    // A missing link is a scene error; it must not end the start-up of the behaviours after this one.
    if (!_canvas || !_cameraHandler) {
        engine::Log::Errorf("InjectCameraInCanvas on '{}' needs {}", GetGameObject()->GetName(),
                            !_canvas ? "a Canvas on its object" : "a CameraHandler in the scene");
        return;
    }
    _canvas->worldCamera = _cameraHandler->Camera;
}

SWL_TYPE(InjectCameraInCanvas, InjectedMono) {
    t.Field("_cameraHandler", &InjectCameraInCanvas::_cameraHandler, engine::In);
    t.Field("_canvas", &InjectCameraInCanvas::_canvas, engine::Get);
}
