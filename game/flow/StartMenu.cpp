#include "game/flow/StartMenu.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/fx/Tween.h"
#include "game/framework/SignalBus.h"
#include "game/ui/UiHelper.h"

SWL_TYPE(StartMenu, InjectedMono) {
    t.Field("_view", &StartMenu::_view);
    t.Field("IsTap", &StartMenu::IsTap);
    t.Field("_squashObject", &StartMenu::_squashObject);
    t.Method("OnClick", &StartMenu::OnClick);
}

void StartMenu::Start() {
    StartRoutine(Opening());
}

engine::Routine StartMenu::Opening() {
    co_await engine::NextFrame();
    if (_view)
        _view->SetActive(true);
}

void StartMenu::Update() {
    if (!IsTap)
        return;
    // A tap belongs to the menu's own controls (the shop button, a panel over the menu) when it
    // is pressed or released over UI: a control that hides itself on release would otherwise
    // leave the road under the pointer and start the level with the same tap.
    if (engine::Input::PointerDown())
        _pressOnUi = UiHelper::IsOnUi();
    if (!engine::Input::PointerUp())
        return;
    const bool pressOnUi = std::exchange(_pressOnUi, false);
    if (!pressOnUi && !UiHelper::IsOnUi())
        OnClick();
}

void StartMenu::OnClick() {
    // The press feedback takes a moment; a second tap within it must not start the run twice.
    if (_clicked)
        return;
    _clicked = true;
    StartRoutine(SquashRoutine([this] {
        if (_signalBus)
            _signalBus->Fire(OnStartLevel{});
        if (_view)
            _view->SetActive(false);
        GetGameObject()->SetActive(false);
    }));
}

// With a squash object the callback runs after two waits of 0.07 s, about 0.14 s; without one
// there is no wait.
engine::Routine StartMenu::SquashRoutine(std::function<void()> callBack) {
    if (engine::Transform* squash = _squashObject.Get()) {
        // A quick press and release of the squash object.
        const engine::Vector3 rest = squash->GetLocalScale();
        // A rest scale of 2 shrinks to 1.7, then returns to 2.
        engine::Tween::ScaleTo(*squash, rest * 0.85f, 0.07f, engine::Ease::OutQuad);
        co_await engine::WaitSeconds(0.07);
        if (_squashObject)
            engine::Tween::ScaleTo(*_squashObject.Get(), rest, 0.07f, engine::Ease::OutBack);
        co_await engine::WaitSeconds(0.07);
    }
    if (callBack)
        callBack();
}
