#pragma once
// The money panel: hidden until play begins, shown during play, hidden again when the level ends.
#include "engine/core/Reflect.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/flow/StartMenu.h"
#include "game/framework/InjectedMono.h"

class MoneyView : public InjectedMono {
    SWL_REFLECT(MoneyView);

  public:
    void OnSyncStart() override;
    void OnStart(const StartMenu::OnStartLevel& obj);
    void OnFinishLevel(const FinishLevelHandler::FinishSignal& obj);

  private:
    engine::Ref<engine::GameObject> _root;
};
