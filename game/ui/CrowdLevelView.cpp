/*
 * Shows the crowd's progress towards its next level as a bar with a coin count, and announces a
 * gained level with a popup above the lead unit. LateUpdate polls Player's static coins and level
 * against the last values seen, which starts a pulse or a popup; Refresh and PlacePopup then
 * redraw both from the time elapsed. The start signal reveals the bar, and the finish signal hides
 * everything. OnSyncStart has to measure the bar before the first Refresh resizes it.
 */
#include "game/ui/CrowdLevelView.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/cameras/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "game/crowd/Main.h"
#include "game/crowd/Player.h"
#include "game/crowd/PlayerController.h"
#include "game/crowd/Unit.h"
#include "game/crowd/UnitsLine.h"

SWL_TYPE(CrowdLevelView, InjectedMono) {
    t.Field("_root", &CrowdLevelView::_root);
    t.Field("_fill", &CrowdLevelView::_fill);
    t.Field("_count", &CrowdLevelView::_count);
    t.Field("_popup", &CrowdLevelView::_popup);
    t.Field("_popupText", &CrowdLevelView::_popupText);
    t.Field("_popupTime", &CrowdLevelView::_popupTime);
    t.Field("_rise", &CrowdLevelView::_rise);
    t.Field("_popupHeight", &CrowdLevelView::_popupHeight);
    t.Field("_pulse", &CrowdLevelView::_pulse);
    t.Sub("OnStart", &CrowdLevelView::OnStart);
    t.Sub("OnFinishLevel", &CrowdLevelView::OnFinishLevel);
}

namespace {

// _pulseStart and _popupStart hold times from this clock; a negative value means that nothing is
// running.
double Now() {
    return engine::World::Get().GetTime().time;
}

}  // namespace

// Level 3 with 5 hit points after 3 gives "LEVEL 3" and "+2 HP"; an equal or lower value drops the
// second line.
std::string CrowdLevelView::LevelUpText(int level, int hp, int previousHp) {
    const int gain = hp - previousHp;
    if (gain > 0)
        return fmt::format("LEVEL {}\n+{} HP", level, gain);
    return fmt::format("LEVEL {}", level);
}

void CrowdLevelView::OnSyncStart() {
    if (_root)
        _root->SetActive(false);
    if (_popup)
        _popup->GetGameObject()->SetActive(false);
    // This is the width of a full bar; read after a Refresh, it would already be scaled by the
    // share.
    if (_fill)
        _fullWidth = _fill->GetRect().width;
}

void CrowdLevelView::OnSyncAfterStart() {
    engine::World& world = engine::World::Get();
    _player.Reset(world.FindObjectOfType<Player>());
    _crowd.Reset(world.FindObjectOfType<PlayerController>());
    // The hit points the crowd starts with, to tell what a level adds.
    if (PlayerController* pc = _crowd.Get())
        for (const auto& row : pc->UnitsLines())
            if (const UnitsLine* line = row.Get())
                if (const Unit* unit = line->GetFirstUnit()) {
                    // The first row that has a unit decides, and the break ends the search through
                    // the rows.
                    _hp = unit->GetHP();
                    break;
                }
    // Taking the present values as seen keeps progress already held from raising a popup or a
    // pulse on the first frame.
    _seenProgress = Player::LVL();
    _seenCoins = Player::Coin;
    Refresh();
}

void CrowdLevelView::OnStart(const StartMenu::OnStartLevel&) {
    if (_root)
        _root->SetActive(true);
}

void CrowdLevelView::OnFinishLevel(const FinishLevelHandler::FinishSignal&) {
    if (_root)
        _root->SetActive(false);
    if (_popup)
        _popup->GetGameObject()->SetActive(false);
    _popupStart = -1;
}

void CrowdLevelView::LateUpdate() {
    // Losing coins pulses the bar too, and a change during a pulse restarts it.
    if (Player::Coin != _seenCoins) {
        _seenCoins = Player::Coin;
        _pulseStart = Now();
    }
    // One popup per level gained; the levels of one big pickup follow each other frame by frame,
    // and the popup then names the last.
    if (Player::LVL() > _seenProgress) {
        // This mark only rises here: if the level falls, no popup comes until it passes the
        // highest one seen.
        _seenProgress = Player::LVL();
        ShowPopup(_seenProgress);
    }
    Refresh();
    PlacePopup();
}

void CrowdLevelView::Refresh() {
    const Player* player = _player.Get();
    const int progress = Player::LVL();
    const int coins = Player::Coin;
    // Past the last config there is no next threshold, so the bar is full. A missing player also
    // fills it, but leaves the label blank.
    if (!player || progress >= player->Configs().Count()) {
        _share = 1;
        if (_count)
            _count->SetText(player ? "MAX" : "");
    } else {
        const auto& configs = player->Configs();
        const int from = progress > 0 ? configs[static_cast<std::size_t>(progress - 1)].count : 0;
        const int to = configs[static_cast<std::size_t>(progress)].count;
        // Thresholds are running totals. With 10 and 25 at progress 1, 16 coins give (16 - 10) /
        // (25 - 10) = 0.4 and the label "16/25". Thresholds that do not rise give a full bar
        // instead of a division by zero.
        _share = to > from ? std::clamp(static_cast<float>(coins - from) / static_cast<float>(to - from),
                                        0.0f, 1.0f)
                           : 1.0f;
        if (_count)
            _count->SetText(fmt::format("{}/{}", coins, to));
    }
    if (_fill)
        _fill->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, _fullWidth * _share);
    if (_root) {
        float s = 1;
        if (_pulseStart >= 0) {
            // The scale jumps up and eases back over a quarter of a second. With _pulse at 0.2,
            // after 0.1 seconds k is 0.4 and the scale 1 + 0.2 * 0.6 = 1.12.
            const double k = (Now() - _pulseStart) / 0.25;
            if (k >= 1)
                _pulseStart = -1;
            else
                s += _pulse * static_cast<float>(1 - k);
        }
        _root->GetTransform()->SetLocalScale(engine::Vector3(s, s, 1));
    }
}

void CrowdLevelView::ShowPopup(int progress) {
    const Player* player = _player.Get();
    if (!player || progress < 1 || progress > player->Configs().Count() || !_popup)
        return;
    // Progress counts levels gained, so progress 1 reads the first config and is announced as
    // level 2.
    const int hp = player->Configs()[static_cast<std::size_t>(progress - 1)].hp;
    if (_popupText)
        _popupText->SetText(LevelUpText(progress + 1, hp, _hp));
    // Kept even without a label, so the next gain is measured from this level. If one frame skips
    // a level, the gain shown covers both.
    _hp = hp;
    _popup->GetGameObject()->SetActive(true);
    _popupStart = Now();
}

void CrowdLevelView::PlacePopup() {
    if (_popupStart < 0 || !_popup)
        return;
    // t runs from 0 to 1 over the popup's life; the floor of 0.01 keeps a zero duration from
    // dividing by zero.
    const float t = static_cast<float>(Now() - _popupStart) / std::max(0.01f, _popupTime);
    if (t >= 1) {
        _popup->GetGameObject()->SetActive(false);
        _popupStart = -1;
        return;
    }
    // Over the crowd's lead, rising; it pops in and fades over its last third (its labels carry
    // their own shadow, so it needs no backing that would hide the crowd).
    const engine::Camera* cam = engine::Camera::Main();
    const PlayerController* pc = _crowd.Get();
    const Main* lead = pc ? pc->GetMain() : nullptr;
    const engine::Canvas* canvas = _popup->GetCanvas();
    // Without a camera, lead or usable canvas the popup keeps its last place but still fades and
    // ends on time.
    if (cam && lead && canvas && canvas->ScaleFactor() > 0) {
        const engine::Vector3 at = cam->WorldToScreenPoint(lead->GetTransform()->GetPosition() +
                                                           engine::Vector3(0, _popupHeight, 0));
        // A point behind the camera has no meaningful screen position. Dividing by the scale
        // factor turns screen pixels into canvas units.
        if (at.z > 0)
            _popup->anchoredPosition =
                engine::Vector2(at.x, at.y) / canvas->ScaleFactor() + engine::Vector2(0, _rise * t);
    }
    // At t = 0.8 the alpha is 3 * 0.2 = 0.6, reaching zero as the popup ends.
    const float alpha = t < 2.0f / 3.0f ? 1.0f : 3.0f * (1.0f - t);
    // Growth fills the first 15 percent of the time: at t = 0.075 the scale is 0.6 + 0.2 = 0.8.
    const float grow = t < 0.15f ? 0.6f + 0.4f * t / 0.15f : 1.0f;
    _popup->GetTransform()->SetLocalScale(engine::Vector3(grow, grow, 1));
    // The alpha is overwritten, not multiplied, so a child graphic's own transparency is not kept.
    for (engine::Graphic* g : _popup->GetGameObject()->GetComponentsInChildren<engine::Graphic>())
        g->color.a = alpha;
}
