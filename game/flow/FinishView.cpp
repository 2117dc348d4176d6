/*
 * Drives a level-end panel from hidden, through Show, to its button presses. Show fills in the
 * texts, remembers the amount in _earned and decides whether the double button appears; OnDouble
 * later uses that amount for the new figure once the ad callback reports completion and the shop
 * agrees to pay. The view only displays amounts: the extra payment itself is left to the shop.
 */
#include "game/flow/FinishView.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "game/audio/SoundBank.h"
#include "game/flow/SceneProgression.h"
#include "game/services/AdsSystem.h"
#include "game/services/ShopSystem.h"
#include "game/ui/CountUpText.h"
#include "game/utils/StringUtils.h"

SWL_TYPE(FinishView, InjectedMono) {
    t.Field("_earn", &FinishView::_earn);
    t.Field("_earnText", &FinishView::_earnText);
    t.Field("_levelText", &FinishView::_levelText);
    t.Field("_view", &FinishView::_view);
    t.Field("_onPress", &FinishView::_onPress);
    t.Field("_earnCounter", &FinishView::_earnCounter);
    t.Field("_double", &FinishView::_double);
    t.Field("_ads", &FinishView::_ads, engine::In);
    t.Field("_shop", &FinishView::_shop, engine::In);
    t.Method("OnCollect", &FinishView::OnCollect);
    t.Method("OnDouble", &FinishView::OnDouble);
}

void FinishView::OnSyncStart() {
    if (_view)
        _view->SetActive(false);
    if (_double)
        _double->SetActive(false);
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
    _earned = amountEarn;
    // All conditions must hold: a panel shown without earnings, a zero amount or a shop with no
    // payout leaves the button hidden.
    if (_double)
        _double->SetActive(showEarn && amountEarn > 0 && _shop && _shop->LastPayout() > 0);
}

void FinishView::OnDouble() {
    AdsSystem* ads = _ads.Get();
    if (!ads || !_shop || _doubling)
        return;
    // Blocks further presses while an ad is pending. It is set before ShowAds so that a callback
    // arriving during that call can still clear it.
    _doubling = true;
    ads->ShowAds([self = engine::Ref<FinishView>(this)](bool completed) {
        FinishView* view = self.Get();
        if (!view)
            return;
        // Cleared ahead of the checks, so the player can press again after an unfinished ad.
        view->_doubling = false;
        // An ad that did not complete pays nothing; the offer stays.
        if (!completed || !view->_shop || !view->_shop->DoubleLastPayout())
            return;
        if (view->_double)
            view->_double->SetActive(false);
        // Doubled in 64 bits, since twice a large amount overflows int: 150 shows 300, while
        // 1,500,000,000 would give 3,000,000,000 and shows the cap of 2,000,000,000.
        const int doubled =
            static_cast<int>(std::min<std::int64_t>(std::int64_t{view->_earned} * 2, 2000000000));
        if (view->_earnCounter)
            view->_earnCounter->Play(doubled);
        else if (view->_earnText)
            view->_earnText->SetText(StringUtils::ToKMB(doubled));
        engine::Audio::Play(Sounds::Coin);
    });
}

void FinishView::OnCollect() {
    _onPress.Invoke();
}

bool FinishView::IsShown() const {
    return _view && _view->ActiveInHierarchy();
}
