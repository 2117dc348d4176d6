#pragma once
// The money sample: shows the player's money and offers two buttons, one that adds 10 and one that
// spends 20, which can be pressed only while 20 can be afforded.
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "game/framework/InjectedMono.h"
#include "game/services/MoneySystem.h"

namespace samples::money {

class MoneyExample : public InjectedMono {
    SWL_REFLECT(MoneyExample);

  public:
    static constexpr int kIncrement = 10;
    static constexpr int kPrice = 20;

    void Update() override;

    /// Wired to the buttons.
    void OnIncrepemtnWith10();
    void OnDecrementWith20();

    /// Editor-set.
    engine::Ref<engine::Text> MoneyText;
    engine::Ref<engine::Button> Decrement;

  private:
    engine::Ref<MoneySystem> _moneySystem;  // In
};

}  // namespace samples::money
