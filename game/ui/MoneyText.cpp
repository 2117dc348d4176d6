/*
 * Copies the current balance into the label, which keeps its text if either reference is missing.
 */
#include "game/ui/MoneyText.h"

#include <string>

#include "game/services/MoneySystem.h"

SWL_TYPE(MoneyText, InjectedMono) {
    t.Field("_money", &MoneyText::_money, engine::In);
    t.Field("_text", &MoneyText::_text, engine::Get);
}

void MoneyText::OnSyncStart() {
    if (_text && _money)
        _text->SetText(std::to_string(_money->PlayerMoney()));
}
