/*
 * Runs the reward card as a small state machine over `_offer` and `_claiming`. ShowNext asks the
 * shop for an offer and fills the card; Collect, or Double after a completed ad, leads to Claim,
 * which has the shop pay; AfterClaim then calls ShowNext again for the next offer. The start of
 * play sets `_started`, after which the waiting routines no longer bring up a card.
 */
#include "game/ui/RewardPanel.h"

#include <fmt/format.h>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "game/audio/SoundBank.h"
#include "game/services/AdsSystem.h"
#include "game/services/ShopSystem.h"

SWL_TYPE(RewardPanel, InjectedMono) {
    t.Field("_shop", &RewardPanel::_shop, engine::In);
    t.Field("_ads", &RewardPanel::_ads, engine::In);
    t.Field("_view", &RewardPanel::_view);
    t.Field("_title", &RewardPanel::_title);
    t.Field("_detail", &RewardPanel::_detail);
    t.Field("_amount", &RewardPanel::_amount);
    t.Field("_days", &RewardPanel::_days);
    t.Field("_buttons", &RewardPanel::_buttons);
    t.Sub("OnStart", &RewardPanel::OnStart);
    t.Method("Collect", &RewardPanel::Collect);
    t.Method("Double", &RewardPanel::Double);
}

namespace {
constexpr engine::Color kDayTaken{1, 0.78f, 0.16f, 1};
constexpr engine::Color kDayToday{0.2f, 0.8f, 0.42f, 1};
constexpr engine::Color kDayLater{0.9f, 0.92f, 0.96f, 1};
}  // namespace

std::string RewardPanel::Duration(std::int64_t seconds) {
    // A negative time counts as 0. 8100 seconds give 135 minutes, so h = 2 and m = 15: "2 h 15
    // min".
    const std::int64_t minutes = std::max<std::int64_t>(seconds, 0) / 60;
    const std::int64_t h = minutes / 60, m = minutes % 60;
    // Less than a minute still reads "1 min", never "0 min".
    if (h == 0)
        return fmt::format("{} min", std::max<std::int64_t>(m, 1));
    if (m == 0)
        return fmt::format("{} h", h);
    return fmt::format("{} h {} min", h, m);
}

void RewardPanel::OnSyncStart() {
    if (_view)
        _view->SetActive(false);
    _offer = Offer::None;
}

engine::Routine RewardPanel::OnSyncLastCallRoutine() {
    co_await engine::NextFrame();
    // Play may have begun during the frame's wait; a card now would lie over the run.
    if (!_started)
        ShowNext();
}

void RewardPanel::OnStart(const StartMenu::OnStartLevel&) {
    _started = true;
    _offer = Offer::None;
    if (_view)
        _view->SetActive(false);
}

void RewardPanel::ShowNext() {
    _offer = Offer::None;
    // Frees the buttons again after a claim, which leaves this flag set until the next card.
    _claiming = false;
    ShopSystem* shop = _shop.Get();
    ShopSystem::Reward reward;
    if (shop) {
        // The away offer is asked for only when there is no daily one, and `reward` ends up
        // holding the offer that is shown.
        if (reward = shop->DailyOffer(); reward.available)
            _offer = Offer::Daily;
        else if (reward = shop->AwayOffer(); reward.available)
            _offer = Offer::Away;
    }
    if (_view)
        _view->SetActive(_offer != Offer::None);
    if (_offer == Offer::None)
        return;
    // Claim hides the buttons once an offer is paid, so a following card has to bring them back.
    if (_buttons)
        _buttons->SetActive(true);
    const bool daily = _offer == Offer::Daily;
    if (_title)
        _title->SetText(daily ? "DAILY REWARD" : "WELCOME BACK");
    if (_detail)
        _detail->SetText(
            daily ? fmt::format("Day {} of your streak: come back tomorrow!", reward.streakDay)
                  : fmt::format("You were away {}. Your crowd earned:", Duration(reward.awaySeconds)));
    if (_amount)
        _amount->SetText(fmt::format("${}", reward.amount));
    if (engine::Transform* days = _days.Get()) {
        days->GetGameObject()->SetActive(daily);
        for (int i = 0; i < days->ChildCount(); ++i) {
            engine::GameObject* day = days->GetChild(i)->GetGameObject();
            // Children count from 0 and streak days from 1. On day 3, children 0 and 1 are taken,
            // child 2 is today and the rest are later.
            const bool later = i + 1 > reward.streakDay;
            if (auto* image = day->GetComponent<engine::Image>())
                image->SetColor(i + 1 < reward.streakDay ? kDayTaken : later ? kDayLater : kDayToday);
            // A day still to come is a pale dot: its number in grey, not white.
            if (auto* label = day->GetComponentInChildren<engine::Text>(true))
                label->SetColor(later ? engine::Color{0.6f, 0.63f, 0.72f, 1} : engine::Color::White());
        }
    }
}

void RewardPanel::Collect() {
    // A second tap, while an ad runs or after the offer has been paid, is dropped here.
    if (_offer == Offer::None || _claiming)
        return;
    Claim(false);
}

void RewardPanel::Double() {
    AdsSystem* ads = _ads.Get();
    if (_offer == Offer::None || _claiming || !ads)
        return;
    // Set before the ad is asked for, so that a callback that comes at once can clear it and not
    // be overwritten afterwards.
    _claiming = true;
    // Nothing is paid for an ad that did not complete: the card stays, to be collected plainly.
    ads->ShowAds([self = engine::Ref<RewardPanel>(this)](bool completed) {
        // The panel may have been destroyed while the ad was running, hence the reference in place
        // of a bare `this`.
        RewardPanel* panel = self.Get();
        if (!panel)
            return;
        panel->_claiming = false;
        if (completed)
            panel->Claim(true);
    });
}

void RewardPanel::Claim(bool doubled) {
    ShopSystem* shop = _shop.Get();
    if (!shop)
        return;
    // Read before the claim, since a paid offer is no longer waiting and its amount is still
    // needed for the card.
    const ShopSystem::Reward reward = _offer == Offer::Daily ? shop->DailyOffer() : shop->AwayOffer();
    const bool paid = _offer == Offer::Daily ? shop->ClaimDaily(doubled) : shop->ClaimAway(doubled);
    // The shop refused, so the card is out of date: ask again for what is on offer now.
    if (!paid) {
        ShowNext();
        return;
    }
    _claiming = true;
    // The amount is widened to 64 bits before it is doubled, so a large reward does not overflow
    // in the text.
    if (_amount)
        _amount->SetText(fmt::format("+${}", std::int64_t{reward.amount} * (doubled ? 2 : 1)));
    if (_buttons)
        _buttons->SetActive(false);
    engine::Audio::Play(Sounds::Coin);
    StartRoutine(AfterClaim());
}

engine::Routine RewardPanel::AfterClaim() {
    // The paid amount stays in sight a moment before the next offer (or none) takes the card.
    co_await engine::WaitSeconds(0.8);
    // Checked again because play may have begun during the wait.
    if (!_started)
        ShowNext();
}
