#pragma once
// The money label: the player's money in plain digits, written once when the scene starts (the
// next scene shows a changed amount). A label with little room (the HUD's) sets `_abbreviateFrom`:
// an amount of that many digits or more is written short instead, as the level-end panel writes
// money but without the dollar sign, which the coin beside the label already shows ("2,1M",
// "2.1B"), so that any 32-bit amount fits.
#include <string>

#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "game/framework/InjectedMono.h"

class MoneySystem;

class MoneyText : public InjectedMono {
    SWL_REFLECT(MoneyText);

  public:
    void OnSyncStart() override;

    /// The label's text for an amount.
    static std::string Format(int amount, int abbreviateFrom);

  private:
    engine::Ref<MoneySystem> _money;
    engine::Ref<engine::Text> _text;
    int _abbreviateFrom = 0;  ///< digits from which the amount is written short; 0: never
};
