#pragma once
// The progress panel: shows or hides itself and hands the data on to its bar.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "game/ui/UiProgressData.h"
#include "game/ui/UiProgressViewBar.h"

class UiProgressView : public engine::Behaviour {
    SWL_REFLECT(UiProgressView);

  public:
    void SignalOnEvent(const UiProgressData& data);

  private:
    engine::Ref<engine::GameObject> _panel;
    engine::Ref<UiProgressViewBar> _viewBar;
};
