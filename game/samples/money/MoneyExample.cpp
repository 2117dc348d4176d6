/*
 * Reads the balance from the injected money system every frame and sets the label and the button's
 * state from it, so the two button handlers only change the balance.
 */
#include "game/samples/money/MoneyExample.h"

#include <string>

SWL_TYPE(samples::money::MoneyExample, InjectedMono) {
    t.Field("_moneySystem", &samples::money::MoneyExample::_moneySystem, engine::In);
    t.Field("MoneyText", &samples::money::MoneyExample::MoneyText);
    t.Field("Decrement", &samples::money::MoneyExample::Decrement);
    t.Method("OnIncrepemtnWith10", &samples::money::MoneyExample::OnIncrepemtnWith10);
    t.Method("OnDecrementWith20", &samples::money::MoneyExample::OnDecrementWith20);
}

namespace samples::money {

void MoneyExample::Update() {
    if (!_moneySystem)
        return;
    const int money = _moneySystem->PlayerMoney();
    if (MoneyText)
        MoneyText->SetText(std::to_string(money));
    // A balance of 19 disables the button, 20 enables it.
    if (Decrement)
        Decrement->interactable = money >= kPrice;
}

void MoneyExample::OnIncrepemtnWith10() {
    if (_moneySystem)
        _moneySystem->Add(kIncrement);
}

void MoneyExample::OnDecrementWith20() {
    // Checked again here, since the balance can drop between the last Update and the press.
    if (_moneySystem && _moneySystem->PlayerMoney() >= kPrice)
        _moneySystem->Decrement(kPrice);
}

}  // namespace samples::money
