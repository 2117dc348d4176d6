/*
 * `Awake` measures the fill once, and `UpdateData` scales that width by the share and writes both
 * level numbers.
 */
#include "game/ui/UiProgressViewBar.h"

#include <string>

SWL_TYPE(UiProgressViewBar, engine::Behaviour) {
    t.Field("_currentLevelText", &UiProgressViewBar::_currentLevelText);
    t.Field("_nextLevelText", &UiProgressViewBar::_nextLevelText);
    t.Field("_bar", &UiProgressViewBar::_bar);
}

void UiProgressViewBar::Awake() {
    if (_bar) {
        const engine::Rect r = _bar->GetRect();
        // This must happen before the first resize: measured later, an already shortened fill
        // would count as the full width.
        _totalBarLength = r.Max().x - r.Min().x;
    }
}

void UiProgressViewBar::UpdateData(const UiProgressData& data) {
    // A bar 400 wide with a share of 0.25 becomes 100 wide. The share is not clamped here.
    if (_bar)
        _bar->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal,
                                        _totalBarLength * data.ProgressProc);
    if (_currentLevelText)
        _currentLevelText->SetText(std::to_string(data.CurrentLevel));
    if (_nextLevelText)
        _nextLevelText->SetText(std::to_string(data.NextLevel));
}
