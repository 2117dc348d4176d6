#pragma once
// The progress bar itself: a fill whose width is the full bar's width times the share, and the
// level numbers at both ends. The fill's anchors are set up so that its size is its width.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/UiProgressData.h"

class UiProgressViewBar : public engine::Behaviour {
    SWL_REFLECT(UiProgressViewBar);

  public:
    /// Measures the bar's full width.
    void Awake() override;
    void UpdateData(const UiProgressData& data);
    float TotalBarLength() const { return _totalBarLength; }

  private:
    engine::Ref<engine::Text> _currentLevelText;
    engine::Ref<engine::Text> _nextLevelText;
    engine::Ref<engine::RectTransform> _bar;
    float _totalBarLength = 0;
};
