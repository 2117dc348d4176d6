/*
 * Turns pointer drags into a per-frame step that the crowd reads through GetAxis. A press sets the
 * starting sample, each held frame measures from the sample before it, and a release or the
 * level's end clears the step.
 */
#include "game/crowd/Input.h"

#include "engine/core/Input.h"
#include "game/framework/SignalBus.h"

namespace Manager {

namespace {
engine::Vector3 Pointer() {
    const engine::Vector2 p = engine::Input::PointerPosition();
    return {p.x, p.y, 0.0f};
}
}  // namespace

void Input::OnSyncStart() {
    if (_signalBus)
        _signalBus->Sub(this, &Input::FinishSignal);
}

void Input::Update() {
    if (engine::Input::PointerDown()) {
        _initialMousePosition = Pointer();
        isBlock = true;
    }
    if (isBlock) {
        _currentMousePosition = Pointer();
        const float w = static_cast<float>(engine::Screen::Width());
        const float h = static_cast<float>(engine::Screen::Height());
        // A drag from 500 to 530 on a screen 1000 wide gives 0.03. On the frame of the press both
        // samples are equal, so the step is 0.
        _x = w > 0 ? (_currentMousePosition.x - _initialMousePosition.x) / w : 0.0f;
        _z = h > 0 ? (_currentMousePosition.y - _initialMousePosition.y) / h : 0.0f;
        _initialMousePosition = _currentMousePosition;
    }
    if (engine::Input::PointerUp()) {
        isBlock = false;
        _x = 0;
        _z = 0;
    }
}

void Input::FinishSignal(const FinishLevelHandler::FinishSignal&) {
    SetEnabled(false);
    // Update no longer runs once disabled, so without this the last step would stay in GetAxis.
    _x = 0;
    _z = 0;
}

}  // namespace Manager

SWL_TYPE(Manager::Input, InjectedMono) {
    t.Field("isBlock", &Manager::Input::isBlock);
}
