/*
 * Drives the shop screen: upgrade rows, the grid of skins, the preview and the running money
 * number. OnSyncStart builds one cell per skin and dresses the crowd in the chosen one, even if
 * the shop is never opened. Purchases go to the shop service; when one succeeds, the money starts
 * to count down, and Refresh redraws rows, cells and button from the service's state. Update moves
 * only the money number, and only while the shop is open.
 */
#include "game/ui/ShopView.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "game/audio/SoundBank.h"
#include "game/crowd/PlayerController.h"
#include "game/services/MoneySystem.h"
#include "game/services/ShopSystem.h"
#include "game/ui/ShopRow.h"
#include "game/ui/SkinCell.h"
#include "game/ui/SkinPreview.h"

SWL_TYPE(ShopView, InjectedMono) {
    t.Field("_shop", &ShopView::_shop, engine::In);
    t.Field("_money", &ShopView::_money, engine::In);
    t.Field("_view", &ShopView::_view);
    t.Field("_openButton", &ShopView::_openButton);
    t.Sub("OnStart", &ShopView::OnStart);
    t.Field("_moneyText", &ShopView::_moneyText);
    t.Field("_startCrowd", &ShopView::_startCrowd);
    t.Field("_income", &ShopView::_income);
    t.Field("_power", &ShopView::_power);
    t.Field("_cellTemplate", &ShopView::_cellTemplate);
    t.Field("_grid", &ShopView::_grid);
    t.Field("_preview", &ShopView::_preview);
    t.Field("_skinName", &ShopView::_skinName);
    t.Field("_skinButtonLabel", &ShopView::_skinButtonLabel);
    t.Field("_skinButtonFace", &ShopView::_skinButtonFace);
    t.Field("_skinButtonEdge", &ShopView::_skinButtonEdge);
    t.Field("_cellStep", &ShopView::_cellStep);
    t.Field("_columns", &ShopView::_columns);
    t.Method("Open", &ShopView::Open);
    t.Method("Close", &ShopView::Close);
    t.Method("BuyUpgrade", &ShopView::BuyUpgrade);
    t.Method("SelectSkin", &ShopView::SelectSkin);
    t.Method("SkinAction", &ShopView::SkinAction);
}

namespace {
// Seconds the money number takes to run to the new balance after a purchase.
constexpr double kCountSeconds = 0.6;

engine::Color ColourOf(const glm::vec4& v) {
    return {v.x, v.y, v.z, v.w};
}

double Now() {
    // Celebrate and Update both read this clock, so the age of a count is the difference of two
    // such times.
    return engine::World::Get().GetTime().time;
}
}  // namespace

// The caller decides `authored`; Wear sets it for the first skin of the list.
UnitLook ShopView::LookOf(const SkinDef& skin, bool authored) {
    UnitLook look;
    look.authored = authored;
    look.primary = ColourOf(skin.primary);
    look.secondary = ColourOf(skin.secondary);
    look.hat = skin.hat;
    return look;
}

void ShopView::OnSyncStart() {
    if (_view)
        _view->SetActive(false);
    _open = false;
    ShopSystem* shop = _shop.Get();
    if (!shop)
        return;
    const auto& skins = shop->Skins();
    const std::string chosen = shop->Chosen().id;
    if (SkinCell* origin = _cellTemplate.Get()) {
        // The template is only a source for copies and must not show among them; each copy is
        // switched on below.
        origin->GetGameObject()->SetActive(false);
        // A column count of 0 would divide by zero in the placing below.
        const int columns = std::max(1, _columns);
        for (std::size_t i = 0; i < skins.size(); ++i) {
            // Without a grid the cells become siblings of the template.
            engine::Transform* parent = _grid ? _grid.Get() : origin->GetTransform()->GetParent();
            SkinCell* cell = engine::Instantiate(*origin, parent);
            cell->GetGameObject()->SetName("Skin" + std::to_string(i));
            cell->GetGameObject()->SetActive(true);
            if (auto* rect = cell->GetComponent<engine::RectTransform>()) {
                // With 3 columns, index 4 lands in column 1, row 1: one step to the right of the
                // template and one step down, as y is subtracted.
                const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
                rect->anchoredPosition = origin->GetComponent<engine::RectTransform>()->anchoredPosition +
                                         engine::Vector2(col * _cellStep.x, -row * _cellStep.y);
            }
            if (engine::Button* button = cell->GetButton()) {
                const int index = static_cast<int>(i);
                // The index is captured by value, so each button keeps its own, and a tap after
                // the view has gone does nothing.
                button->onClick.AddListener([self = engine::Ref<ShopView>(this), index] {
                    if (ShopView* view = self.Get())
                        view->SelectSkin(index);
                });
            }
            // Cells are kept in the order of the shop's skins; Refresh pairs the two by index.
            _cells.emplace_back(cell);
            if (skins[i].id == chosen)
                _selected = static_cast<int>(i);
        }
    }
    Wear();
}

void ShopView::OnDisable() {
    // The look belongs to this scene's shop: when the scene goes, a scene without one plays in the
    // crowd's own colours. Hiding the UI (a picture, a cut scene) leaves the crowd's look alone.
    if (IsDestroyPending() || GetGameObject()->IsDestroyPending())
        UnitSkin::Reset();
}

void ShopView::OnStart(const StartMenu::OnStartLevel&) {
    // Play may begin with the shop still open, so it is closed along with its button.
    Close();
    if (_openButton)
        _openButton->SetActive(false);
}

void ShopView::Open() {
    if (_view)
        _view->SetActive(true);
    _open = true;
    // -1 means no count is running. One left over from an earlier opening is dropped, and the
    // number starts at the true balance.
    _countStart = -1;
    _shownMoney = _money ? _money->PlayerMoney() : 0;
    // The selection returns to the chosen skin, whichever cell was tapped last time.
    if (ShopSystem* shop = _shop.Get()) {
        const auto& skins = shop->Skins();
        for (std::size_t i = 0; i < skins.size(); ++i)
            if (skins[i].id == shop->Chosen().id)
                _selected = static_cast<int>(i);
    }
    Refresh();
}

void ShopView::Close() {
    if (_view)
        _view->SetActive(false);
    _open = false;
}

int ShopView::ShownMoney() const {
    // During a count `_shownMoney` is fractional; the label shows the nearest whole number.
    return static_cast<int>(std::lround(_shownMoney));
}

void ShopView::Update() {
    if (!_open || !_money)
        return;
    // Read anew each frame, so a balance that changes during a count is still the amount it ends
    // on.
    const double target = _money->PlayerMoney();
    if (_countStart >= 0) {
        const double t = std::min(1.0, (Now() - _countStart) / kCountSeconds);
        // Fast at first, slow at the end. From 1000 to 400, at t = 0.5 the factor is 1 - 0.25 =
        // 0.75, so the label shows 550.
        _shownMoney = _countFrom + (target - _countFrom) * (1 - (1 - t) * (1 - t));
        if (t >= 1)
            _countStart = -1;
    } else {
        _shownMoney = target;
    }
    if (_moneyText)
        _moneyText->SetText(std::to_string(ShownMoney()));
}

void ShopView::BuyUpgrade(int kind) {
    ShopSystem* shop = _shop.Get();
    // The range check covers both the cast to UpgradeKind and the index into `rows` below.
    if (!shop || kind < 0 || kind > 2)
        return;
    // The balance and the bonus are taken before Buy changes them; the count and the number of new
    // units both need the old values.
    const double before = _money ? _money->PlayerMoney() : 0;
    const int bonusBefore = shop->StartCrowdBonus();
    if (!shop->Buy(static_cast<UpgradeKind>(kind)))
        return;
    // The count starts no higher than the balance before this purchase. If an earlier count still
    // shows 850 while the balance was already 700, it starts from 700.
    _countFrom = std::min(_shownMoney, before);
    // The crowd waiting behind the menu gets its new units at once: the level has not begun, and
    // the player sees what they bought.
    if (const int more = shop->StartCrowdBonus() - bonusBefore; more > 0)
        if (auto* crowd = engine::World::Get().FindObjectOfType<PlayerController>())
            crowd->AddUnits(more);
    Celebrate();
    ShopRow* rows[] = {_startCrowd.Get(), _income.Get(), _power.Get()};
    if (ShopRow* row = rows[kind])
        row->Celebrate();
    // Every row is redrawn, not just the bought one, since less money can turn the other buttons
    // grey.
    Refresh();
}

void ShopView::SelectSkin(int index) {
    ShopSystem* shop = _shop.Get();
    if (!shop || index < 0 || index >= static_cast<int>(shop->Skins().size()))
        return;
    // Selecting only changes what is previewed and what the button offers; buying and wearing wait
    // for SkinAction.
    _selected = index;
    Refresh();
}

void ShopView::SkinAction() {
    ShopSystem* shop = _shop.Get();
    if (!shop || _selected < 0 || _selected >= static_cast<int>(shop->Skins().size()))
        return;
    const SkinDef& skin = shop->Skins()[static_cast<std::size_t>(_selected)];
    // One button serves two steps: a skin not yet owned is bought first, and an owned one goes
    // straight to being chosen.
    if (!shop->Owns(skin.id)) {
        const double before = _money ? _money->PlayerMoney() : 0;
        // A refused purchase ends here, with no sound, no count and the crowd's look unchanged.
        if (!shop->BuySkin(skin.id))
            return;
        _countFrom = std::min(_shownMoney, before);
        Celebrate();
    }
    // The crowd changes its look only when the shop has accepted the choice.
    if (shop->Choose(skin.id))
        Wear();
    Refresh();
}

void ShopView::Celebrate() {
    // Starts the count that Update runs; the callers have set `_countFrom` just before.
    _countStart = Now();
    engine::Audio::Play(Sounds::Coin);
}

void ShopView::Wear() {
    ShopSystem* shop = _shop.Get();
    // The list must not be empty, as front() below has no meaning on an empty one.
    if (!shop || shop->Skins().empty())
        return;
    const SkinDef& chosen = shop->Chosen();
    UnitSkin::Wear(LookOf(chosen, chosen.id == shop->Skins().front().id));
}

void ShopView::Refresh() {
    ShopSystem* shop = _shop.Get();
    if (!shop)
        return;
    // Prices are judged by the true balance, while the label below shows the running number and so
    // does not jump ahead of the count.
    const int money = _money ? _money->PlayerMoney() : 0;
    if (_moneyText)
        _moneyText->SetText(std::to_string(ShownMoney()));
    if (ShopRow* row = _startCrowd.Get())
        row->Show(shop->Level(UpgradeKind::StartCrowd), shop->MaxLevel(UpgradeKind::StartCrowd),
                  shop->NextPrice(UpgradeKind::StartCrowd), money,
                  fmt::format("+{} units at the start", shop->StartCrowdBonus()));
    // A factor of 1.15 gives 15. Rounding matters: in floating point the product falls just short
    // of 15, and cutting it off would give 14.
    auto percent = [](double factor) { return static_cast<int>(std::lround((factor - 1) * 100)); };
    if (ShopRow* row = _income.Get())
        row->Show(shop->Level(UpgradeKind::Income), shop->MaxLevel(UpgradeKind::Income),
                  shop->NextPrice(UpgradeKind::Income), money,
                  fmt::format("+{}% money for a win", percent(shop->IncomeFactor())));
    if (ShopRow* row = _power.Get())
        row->Show(shop->Level(UpgradeKind::Power), shop->MaxLevel(UpgradeKind::Power),
                  shop->NextPrice(UpgradeKind::Power), money,
                  fmt::format("+{}% blows on the boss", percent(shop->PowerFactor())));

    const auto& skins = shop->Skins();
    const std::string worn = shop->Chosen().id;
    // Stands when the selection matches no cell; the button then stays grey.
    SkinCell::Offer selectedOffer = SkinCell::Offer::Worn;
    // There are no cells when the template is not set, so both lengths bound the loop.
    for (std::size_t i = 0; i < skins.size() && i < _cells.size(); ++i) {
        const SkinDef& skin = skins[i];
        SkinCell::Offer offer;
        std::string status;
        // The first match wins: an owned skin reads "OWNED" without its level being asked, and a
        // price is shown only once the skin is unlocked.
        if (skin.id == worn) {
            offer = SkinCell::Offer::Worn;
            status = "WORN";
        } else if (shop->Owns(skin.id)) {
            offer = SkinCell::Offer::Owned;
            status = "OWNED";
        } else if (!shop->IsUnlocked(skin.id)) {
            offer = SkinCell::Offer::Locked;
            status = fmt::format("LEVEL {}", skin.unlockLevel);
        } else {
            // Having exactly the price is enough; a price of 0 reads "FREE".
            offer = money >= skin.price ? SkinCell::Offer::Affordable : SkinCell::Offer::TooDear;
            status = skin.price > 0 ? fmt::format("${}", skin.price) : "FREE";
        }
        const bool selected = static_cast<int>(i) == _selected;
        // Kept for the button below, so that the button and the selected cell tell the same thing.
        if (selected)
            selectedOffer = offer;
        if (SkinCell* cell = _cells[i].Get())
            cell->Show(ColourOf(skin.primary), ColourOf(skin.secondary), skin.name, status, offer, selected);
    }
    // Past this point the selection is used as an index. It can be out of range when the list is
    // empty.
    if (_selected < 0 || _selected >= static_cast<int>(skins.size()))
        return;
    const SkinDef& skin = skins[static_cast<std::size_t>(_selected)];
    if (SkinPreview* preview = _preview.Get())
        preview->Show(ColourOf(skin.primary), ColourOf(skin.secondary), skin.hat);
    if (_skinName)
        _skinName->SetText(skin.name);
    std::string label;
    bool can = false;
    // Only Owned and Affordable leave the button coloured; the other cases say what stands in the
    // way.
    switch (selectedOffer) {
        case SkinCell::Offer::Worn:
            label = "WORN";
            break;
        case SkinCell::Offer::Owned:
            label = "WEAR";
            can = true;
            break;
        case SkinCell::Offer::Affordable:
            label = skin.price > 0 ? fmt::format("BUY ${}", skin.price) : "TAKE";
            can = true;
            break;
        case SkinCell::Offer::TooDear:
            // With a price of 900 and a balance of 650 this reads "NEED $250".
            label = fmt::format("NEED ${}", skin.price - money);
            break;
        case SkinCell::Offer::Locked:
            label = fmt::format("REACH LEVEL {}", skin.unlockLevel);
            break;
    }
    if (_skinButtonLabel)
        _skinButtonLabel->SetText(label);
    // The same colours as the upgrade buttons, so that grey means the same all over the shop.
    ShopRow::Paint(_skinButtonFace.Get(), _skinButtonEdge.Get(), can);
}
