#pragma once
// The rewards that wait on the start menu: the day's reward of a streak (on the first start of a
// calendar day) and then the money earned while the game was away. One card at a time, in the
// upper half of the screen, so that a tap on the road still starts the level (an offer not taken
// comes back at the next start of a level). "COLLECT" pays it; "×2" first shows a rewarded ad
// through AdsSystem and pays it doubled only when the ad completed. The shop pays each offer once.
#include <cstdint>
#include <string>

#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"
#include "game/flow/StartMenu.h"
#include "game/framework/InjectedMono.h"

class AdsSystem;
class ShopSystem;

class RewardPanel : public InjectedMono {
    SWL_REFLECT(RewardPanel);

  public:
    enum class Offer { None, Daily, Away };

    /// Hides the card.
    void OnSyncStart() override;
    /// Shows the first offer one frame later, with the start menu.
    engine::Routine OnSyncLastCallRoutine() override;
    /// Play has begun: the card goes away.
    void OnStart(const StartMenu::OnStartLevel& obj);

    /// Wired to the card's buttons.
    void Collect();
    void Double();

    Offer Shown() const { return _offer; }

    /// "2 h 15 min", "45 min", "1 min": how long the game was away, for the card.
    static std::string Duration(std::int64_t seconds);

  private:
    void ShowNext();
    void Claim(bool doubled);
    engine::Routine AfterClaim();

    engine::Ref<ShopSystem> _shop;
    engine::Ref<AdsSystem> _ads;
    engine::Ref<engine::GameObject> _view;
    engine::Ref<engine::Text> _title;
    engine::Ref<engine::Text> _detail;
    engine::Ref<engine::Text> _amount;
    /// One child per day of the streak, each an image with a label.
    engine::Ref<engine::Transform> _days;
    engine::Ref<engine::GameObject> _buttons;

    Offer _offer = Offer::None;
    bool _started = false;
    bool _claiming = false;
};
