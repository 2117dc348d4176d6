#pragma once
// One level-end panel (success or fail): hidden from the start, shown once with the level caption
// and, on the success panel, the earnings; its button raises _onPress. A success panel with a
// double button offers "×2": a rewarded ad, then the level's payout once more (once only).
#include "engine/core/EventList.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "game/framework/InjectedMono.h"

class AdsSystem;
class CountUpText;
class ShopSystem;

class FinishView : public InjectedMono {
    SWL_REFLECT(FinishView);

  public:
    void OnSyncStart() override;
    /// Shows the panel; the earnings group only when `showEarn`, its text the amount in the short
    /// money notation (counted up when the panel has a counter).
    void Show(bool showEarn, int amountEarn);
    /// Wired to the panel's button.
    void OnCollect();
    /// Wired to the double button: shows an ad and, when it completed, pays the level's payout
    /// again and counts the earnings up to the doubled amount.
    void OnDouble();

    bool IsShown() const;
    engine::GameObject* View() const { return _view.Get(); }

  private:
    engine::Ref<engine::GameObject> _earn;
    engine::Ref<engine::Text> _earnText;
    engine::Ref<engine::Text> _levelText;
    engine::Ref<engine::GameObject> _view;
    engine::EventList _onPress;
    engine::Ref<CountUpText> _earnCounter;
    /// The double button's object (success panel only); shown while the double is on offer.
    engine::Ref<engine::GameObject> _double;
    engine::Ref<AdsSystem> _ads;
    engine::Ref<ShopSystem> _shop;
    int _earned = 0;
    bool _doubling = false;
};
