/*
 * Fires a start signal on the bus, to which Example responds by showing its canvas.
 */
#include "game/samples/levelloop/StartLevelButton.h"

#include "game/flow/StartMenu.h"
#include "game/framework/SignalBus.h"

SWL_TYPE(samples::levelloop::StartLevelButton, InjectedMono) {
    t.Method("OnStart", &samples::levelloop::StartLevelButton::OnStart);
}

namespace samples::levelloop {

void StartLevelButton::OnStart() {
    // With no bus, a press does nothing.
    if (_signalBus)
        _signalBus->Fire(StartMenu::OnStartLevel{});
}

}  // namespace samples::levelloop
