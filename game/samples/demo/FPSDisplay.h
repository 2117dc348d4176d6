#pragma once
// The frame-time readout of demo scenes: a smoothed frame time and its rate, in the top left
// corner of the screen, drawn in the interface pass.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Gui.h"

namespace samples::demo {

class FPSDisplay : public engine::Behaviour, public engine::GuiDrawer {
    SWL_REFLECT(FPSDisplay);

  public:
    /// "{ms with one decimal} ms ({fps rounded} fps)" for a frame time in seconds.
    static std::string FrameTimeText(float deltaTime);

    void Update() override;
    void OnGUI() override;

    /// Smoothed unscaled frame time, seconds.
    float deltaTime = 0;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace samples::demo
