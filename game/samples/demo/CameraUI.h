#pragma once
// Keeps a render texture at the size of the screen, so that what a camera draws into it maps one
// to one onto the interface.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/render/RenderTexture.h"

namespace samples::demo {

class CameraUI : public engine::Behaviour {
    SWL_REFLECT(CameraUI);

  public:
    void Start() override;
    /// Sets the texture's size to the screen's and logs "width||height". Callable by name, as from
    /// a context menu.
    void SetTextureSize();

    std::shared_ptr<engine::RenderTexture> _renderTexture;  // editor-set
};

}  // namespace samples::demo
