/*
 * Follows the level loop through bus signals: the start signal shows the canvas, and the finish
 * signal hides it and puts the result in the label. The button handlers change nothing on screen
 * themselves. OnWin and OnFail only fire the finish signal, which OnFinishLevel is subscribed to,
 * so a finish fired elsewhere on the same bus is shown in the same way.
 */
#include "game/samples/levelloop/Example.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/framework/SignalBus.h"

SWL_TYPE(samples::levelloop::Example, InjectedMono) {
    t.Field("_text", &samples::levelloop::Example::_text);
    t.Field("_canvas", &samples::levelloop::Example::_canvas, engine::GetChild);
    t.Sub("OnStartLevel", &samples::levelloop::Example::OnStartLevel);
    t.Sub("OnFinishLevel", &samples::levelloop::Example::OnFinishLevel);
    t.Method("OnWin", &samples::levelloop::Example::OnWin);
    t.Method("OnFail", &samples::levelloop::Example::OnFail);
}

namespace samples::levelloop {

void Example::ShowCanvas(bool show) {
    if (_canvas)
        _canvas->GetGameObject()->SetActive(show);
}

void Example::OnSyncStart() {
    // The buttons stay hidden until a start signal arrives.
    ShowCanvas(false);
}

void Example::OnStartLevel(StartMenu::OnStartLevel) {
    ShowCanvas(true);
    if (_text)
        _text->SetText("Game Loop");
}

void Example::OnFinishLevel(FinishLevelHandler::FinishSignal obj) {
    ShowCanvas(false);
    if (_text)
        _text->SetText(obj.IsWin ? "Win" : "Lose");
}

void Example::OnWin() {
    if (_signalBus)
        _signalBus->Fire(FinishLevelHandler::FinishSignal(true, kPoints, true));
}

void Example::OnFail() {
    if (_signalBus)
        _signalBus->Fire(FinishLevelHandler::FinishSignal(false, kPoints, false));
}

engine::Routine Example::OnSyncLastCallRoutine() {
    // Each co_await gives up control until the next frame, so the two messages are logged one
    // frame apart.
    co_await engine::NextFrame();
    engine::Log::Info("CallFromWaitRoutine1");
    co_await engine::NextFrame();
    engine::Log::Info("CallFromWaitRoutine2");
}

}  // namespace samples::levelloop
