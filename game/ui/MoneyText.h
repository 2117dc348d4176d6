#pragma once
// The money label: the player's money in plain digits, written when the scene starts and again
// whenever the amount has changed while the label is shown (a purchase or a reward on the start
// menu comes before the HUD appears; a win pays while the HUD is hidden, so the label keeps the
// amount of the scene's start). A label with little room (the HUD's) sets `_abbreviateFrom`:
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
    /// Follows the money while shown.
    void Update() override;

    /// The label's text for an amount.
    static std::string Format(int amount, int abbreviateFrom);

  private:
    engine::Ref<MoneySystem> _money;
    engine::Ref<engine::Text> _text;
    int _abbreviateFrom = 0;  ///< digits from which the amount is written short; 0: never
    int _written = 0;         ///< the amount the label shows
};
