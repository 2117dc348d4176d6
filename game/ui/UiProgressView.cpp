/*
 * Sets the panel's visibility, then passes the same record to the bar, even when the panel is
 * hidden.
 */
#include "game/ui/UiProgressView.h"

SWL_TYPE(UiProgressView, engine::Behaviour) {
    t.Field("_panel", &UiProgressView::_panel);
    t.Field("_viewBar", &UiProgressView::_viewBar);
}

void UiProgressView::SignalOnEvent(const UiProgressData& data) {
    if (_panel)
        _panel->SetActive(data.IsActiveView);
    if (_viewBar)
        _viewBar->UpdateData(data);
}
