/*
 * Turns the first level-end signal into one delayed outcome. OnFinishLevel latches _wasCalled,
 * copies the signal and queues a single step on the WaitSystem; a win step scales the points, then
 * hands the same amount to money, shop and success panel in turn, while a loss step reports to
 * analytics and opens the fail panel. The button methods only pass the request on to the scene
 * progression.
 */
#include "game/flow/FinishLevelHandler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "game/flow/FinishView.h"
#include "game/flow/SceneProgression.h"
#include "game/framework/WaitSystem.h"
#include "game/services/AnalyticsHandler.h"
#include "game/services/MoneySystem.h"
#include "game/services/ShopSystem.h"

SWL_TYPE(FinishLevelHandler, InjectedMono) {
    t.Field("_analytics", &FinishLevelHandler::_analytics, engine::In);
    t.Field("_progression", &FinishLevelHandler::_progression, engine::In);
    t.Field("_money", &FinishLevelHandler::_money, engine::In);
    t.Field("_shop", &FinishLevelHandler::_shop, engine::In);
    t.Field("_wait", &FinishLevelHandler::_wait, engine::In);
    t.Field("_success", &FinishLevelHandler::_success);
    t.Field("_fail", &FinishLevelHandler::_fail);
    t.Field("_delayOnWin", &FinishLevelHandler::_delayOnWin);
    t.Field("_delayOnLose", &FinishLevelHandler::_delayOnLose);
    t.Sub("OnFinishLevel", &FinishLevelHandler::OnFinishLevel);
    t.Method("OnPressReplay", &FinishLevelHandler::OnPressReplay);
    t.Method("OnPressNext", &FinishLevelHandler::OnPressNext);
}

void FinishLevelHandler::OnFinishLevel(const FinishSignal& obj) {
    if (_wasCalled) {
        engine::Log::Warning("Ignore second time call");
        return;
    }
    // Set before anything is queued, so a second signal during the pause cannot queue a second
    // payout or panel.
    _wasCalled = true;
    WaitSystem* wait = _wait.Get();
    if (!wait)
        return;
    // The steps hold weak references: the scene may be replaced before the pause is over.
    engine::Ref<FinishLevelHandler> self(this);
    // The step runs after this call has returned, when `obj` may no longer exist, so it captures a
    // copy.
    const FinishSignal data = obj;
    if (obj.IsWin) {
        wait->WaitRoutine(_delayOnWin, [self, data] {
            FinishLevelHandler* h = self.Get();
            if (!h)
                return;
            int paid = data.AmountOfPoints;
            if (ShopSystem* shop = h->_shop.Get()) {
                // Held below the largest amount: the factor may come from damaged data.
                const double scaled = std::round(paid * shop->IncomeFactor());
                // The cap keeps the value within int range before the cast, and a negative result
                // pays 0. With a factor of 1.5, 150 points pay 225; a product of 3e9 pays 2e9.
                // Without a shop the points are paid unscaled.
                paid = static_cast<int>(std::clamp(scaled, 0.0, 2.0e9));
            }
            if (h->_money)
                h->_money->Add(paid);
            // Comes before the panel opens, because FinishView::Show reads the shop's LastPayout
            // to decide whether to offer the double.
            if (ShopSystem* shop = h->_shop.Get())
                shop->OnLevelPaid(paid);
            if (h->_success)
                h->_success->Show(data.ShowPoints, paid);
        });
    } else {
        wait->WaitRoutine(_delayOnLose, [self, data] {
            FinishLevelHandler* h = self.Get();
            if (!h)
                return;
            if (h->_analytics && h->_progression)
                h->_analytics->LevelFail(h->_progression->TotalFinishedScenes());
            if (h->_fail)
                h->_fail->Show(false, data.AmountOfPoints);
        });
    }
}

void FinishLevelHandler::OnPressReplay() {
    if (_sceneProgression)
        _sceneProgression->ReloadScene();
}

void FinishLevelHandler::OnPressNext() {
    if (_sceneProgression)
        _sceneProgression->LoadNextScene(true);
}
