/*
 * Shows and hides a hint made of two parts, a view and an animator's object. Both signal handlers
 * end in Show, which hides both parts at once, or shows the view at once and leaves the animator
 * to a delayed step.
 */
#include "game/flow/ClickTutoralUi.h"

#include "engine/core/GameObject.h"
#include "game/framework/WaitSystem.h"

SWL_TYPE(ClickTutoralUi, InjectedMono) {
    t.Field("_view", &ClickTutoralUi::_view);
    t.Field("_animator1", &ClickTutoralUi::_animator1);
    t.Field("_waitSystem", &ClickTutoralUi::_waitSystem, engine::In);
    t.Method("Show", &ClickTutoralUi::Show);
    t.Sub("OnTutorialSignal", &ClickTutoralUi::OnTutorialSignal);
    t.Sub("OnTutorialPos", &ClickTutoralUi::OnTutorialPos);
}

void ClickTutoralUi::OnSyncStart() {
    StopAnimation();
}

void ClickTutoralUi::Show(bool value) {
    if (value)
        StartAnimation();
    else
        StopAnimation();
}

void ClickTutoralUi::OnTutorialSignal(const ClickTutorialSignal& obj) {
    Show(obj.IsActive);
}

void ClickTutoralUi::OnTutorialPos(const ClickTutorialAnchorPositionSignal& obj) {
    // The position is written before the hint is shown, so it does not appear at its old place
    // first.
    if (_view)
        _view->anchoredPosition = engine::Vector2(obj.Position.x, obj.Position.y);
    Show(obj.IsActive);
}

void ClickTutoralUi::StopAnimation() {
    if (_view)
        _view->GetGameObject()->SetActive(false);
    if (_animator1) {
        _animator1->SetEnabled(false);
        _animator1->GetGameObject()->SetActive(false);
    }
}

void ClickTutoralUi::StartAnimation() {
    if (_view)
        _view->GetGameObject()->SetActive(true);
    WaitSystem* wait = _waitSystem.Get();
    if (!wait)
        return;
    // Drops the earlier delay: with starts at 0 s and 0.3 s the hand wakes at 0.8 s, not at 0.5 s.
    if (_routine)
        wait->StopRoutine(_routine);
    // The step captures this reference instead of the component, and tests it when it fires.
    engine::Ref<engine::Animator> animator = _animator1;
    _routine = wait->WaitRoutine(0.5f, [animator] {
        if (engine::Animator* a = animator.Get()) {
            a->GetGameObject()->SetActive(true);
            a->SetEnabled(true);
        }
    });
}
