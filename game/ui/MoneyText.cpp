/*
 * Keeps a label in step with the player's money: `_written` holds the amount last formatted, and
 * Update writes again only when the balance differs from it.
 */
#include "game/ui/MoneyText.h"

#include "game/services/MoneySystem.h"
#include "game/utils/StringUtils.h"

SWL_TYPE(MoneyText, InjectedMono) {
    t.Field("_money", &MoneyText::_money, engine::In);
    t.Field("_text", &MoneyText::_text, engine::Get);
    t.Field("_abbreviateFrom", &MoneyText::_abbreviateFrom);
}

std::string MoneyText::Format(int amount, int abbreviateFrom) {
    std::string digits = std::to_string(amount);
    // A minus sign is not a digit: -1234 counts as four, so it is shortened at the same size as
    // 1234.
    const std::size_t count = digits.size() - (amount < 0 ? 1 : 0);
    if (abbreviateFrom <= 0 || count < static_cast<std::size_t>(abbreviateFrom))
        return digits;
    std::string text = StringUtils::ToKMB(amount);
    // The sign is searched for, so it need not come first.
    if (const std::size_t sign = text.find('$'); sign != std::string::npos)
        text.erase(sign, 1);
    return text;
}

void MoneyText::OnSyncStart() {
    if (!_text || !_money)
        return;
    _written = _money->PlayerMoney();
    _text->SetText(Format(_written, _abbreviateFrom));
}

void MoneyText::Update() {
    if (!_text || !_money || _money->PlayerMoney() == _written)
        return;
    _written = _money->PlayerMoney();
    _text->SetText(Format(_written, _abbreviateFrom));
}
