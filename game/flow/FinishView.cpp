#include "game/flow/FinishView.h"

#include <string>

#include "engine/core/GameObject.h"
#include "game/flow/SceneProgression.h"
#include "game/ui/CountUpText.h"
#include "game/utils/StringUtils.h"

SWL_TYPE(FinishView, InjectedMono) {
    t.Field("_earn", &FinishView::_earn);
    t.Field("_earnText", &FinishView::_earnText);
    t.Field("_levelText", &FinishView::_levelText);
    t.Field("_view", &FinishView::_view);
    t.Field("_onPress", &FinishView::_onPress);
    t.Field("_earnCounter", &FinishView::_earnCounter);
    t.Method("OnCollect", &FinishView::OnCollect);
}

void FinishView::OnSyncStart() {
    if (_view)
        _view->SetActive(false);
}

void FinishView::Show(bool showEarn, int amountEarn) {
    if (_view)
        _view->SetActive(true);
    if (_earn)
        _earn->SetActive(showEarn);
    if (_earnText)
        _earnText->SetText(StringUtils::ToKMB(amountEarn));
    if (_levelText && _sceneProgression)
        _levelText->SetText("Level " + std::to_string(_sceneProgression->ShownLevel()));
    if (_earnCounter && showEarn)
        _earnCounter->Play(amountEarn);
}

void FinishView::OnCollect() {
    _onPress.Invoke();
}

bool FinishView::IsShown() const {
    return _view && _view->ActiveInHierarchy();
}
