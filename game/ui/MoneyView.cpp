/*
 * Switches `_root` on and off from the scene's start and two signals. This component's own object
 * is not touched, and an unset `_root` is skipped.
 */
#include "game/ui/MoneyView.h"

SWL_TYPE(MoneyView, InjectedMono) {
    t.Field("_root", &MoneyView::_root);
    t.Sub("OnStart", &MoneyView::OnStart);
    t.Sub("OnFinishLevel", &MoneyView::OnFinishLevel);
}

void MoneyView::OnSyncStart() {
    if (_root)
        _root->SetActive(false);
}

void MoneyView::OnStart(const StartMenu::OnStartLevel&) {
    if (_root)
        _root->SetActive(true);
}

void MoneyView::OnFinishLevel(const FinishLevelHandler::FinishSignal&) {
    if (_root)
        _root->SetActive(false);
}
