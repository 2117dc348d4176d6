#pragma once
// The money label: the player's money in plain digits, written once when the scene starts (the
// next scene shows a changed amount).
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "game/framework/InjectedMono.h"

class MoneySystem;

class MoneyText : public InjectedMono {
    SWL_REFLECT(MoneyText);

  public:
    void OnSyncStart() override;

  private:
    engine::Ref<MoneySystem> _money;
    engine::Ref<engine::Text> _text;
};
