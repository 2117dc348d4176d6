#pragma once
// The level-loop sample: a level's start and end seen from one behaviour. Its canvas (the win and
// lose buttons) shows while the level runs; the label tells the phase.
#include "engine/core/Reflect.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/flow/StartMenu.h"
#include "game/framework/InjectedMono.h"

namespace samples::levelloop {

class Example : public InjectedMono {
    SWL_REFLECT(Example);

  public:
    static constexpr int kPoints = 20;

    void OnSyncStart() override;
    engine::Routine OnSyncLastCallRoutine() override;

    void OnStartLevel(StartMenu::OnStartLevel obj);            // Sub
    void OnFinishLevel(FinishLevelHandler::FinishSignal obj);  // Sub

    /// Wired to the buttons.
    void OnWin();
    void OnFail();

  private:
    void ShowCanvas(bool show);

    engine::Ref<engine::Text> _text;      // editor-set
    engine::Ref<engine::Canvas> _canvas;  // GetChild
};

}  // namespace samples::levelloop
