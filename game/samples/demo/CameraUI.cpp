/*
 * Sizes the editor-set render texture to the screen at Start and whenever SetTextureSize is called
 * by name. Nothing polls the screen here, so a later change of its size reaches the texture only
 * through another call.
 */
#include "game/samples/demo/CameraUI.h"

#include "engine/core/Input.h"
#include "engine/core/Log.h"

SWL_TYPE(samples::demo::CameraUI, engine::Behaviour) {
    t.Field("_renderTexture", &samples::demo::CameraUI::_renderTexture);
    t.Method("SetTextureSize", &samples::demo::CameraUI::SetTextureSize);
}

namespace samples::demo {

void CameraUI::Start() {
    SetTextureSize();
}

void CameraUI::SetTextureSize() {
    if (!_renderTexture)
        return;
    _renderTexture->SetHeight(engine::Screen::Height());
    _renderTexture->SetWidth(engine::Screen::Width());
    // Reads the size back from the texture, so the line shows what it holds after both setters.
    engine::Log::Infof("{}||{}", _renderTexture->GetWidth(), _renderTexture->GetHeight());
}

}  // namespace samples::demo
