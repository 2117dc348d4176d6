/*
 * Fills one upgrade row from the values it is handed and animates its level label. Show works out
 * whether the price can be met and paints the button through Paint, which is static so that other
 * buttons can share the colours.
 */
#include "game/ui/ShopRow.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/fx/Tween.h"

SWL_TYPE(ShopRow, engine::Behaviour) {
    t.Field("_kind", &ShopRow::_kind);
    t.Field("_level", &ShopRow::_level);
    t.Field("_effect", &ShopRow::_effect);
    t.Field("_price", &ShopRow::_price);
    t.Field("_face", &ShopRow::_face);
    t.Field("_edge", &ShopRow::_edge);
    t.Field("_button", &ShopRow::_button);
}

void ShopRow::Show(int level, int maxLevel, int price, int money, const std::string& effect) {
    if (_level)
        _level->SetText(fmt::format("Level {} / {}", level, maxLevel));
    if (_effect)
        _effect->SetText(effect);
    // A negative price marks the top level. It has to be ruled out before the comparison, as any
    // balance from 0 up would pass for enough.
    const bool top = price < 0;
    const bool affordable = !top && money >= price;
    // With a price of 500 and 320 in hand the button reads "NEED $180".
    if (_price)
        _price->SetText(top          ? "MAX"
                        : affordable ? fmt::format("${}", price)
                                     : fmt::format("NEED ${}", price - money));
    Paint(_face.Get(), _edge.Get(), affordable);
}

void ShopRow::Paint(engine::Image* face, engine::Image* edge, bool enabled) {
    if (face)
        face->SetColor(enabled ? kAffordable : kDisabled);
    if (edge)
        edge->SetColor(enabled ? kAffordableEdge : kDisabledEdge);
}

void ShopRow::Celebrate() {
    StartRoutine(Swell());
}

engine::Routine ShopRow::Swell() {
    if (!_level)
        co_return;
    engine::Transform* t = _level->GetTransform();
    engine::Tween::ScaleTo(*t, engine::Vector3(1.25f), 0.12f, engine::Ease::OutQuad);
    // As long as the growth above, so the shrink starts where it ends.
    co_await engine::WaitSeconds(0.12);
    // The label may have gone during the wait, so it is tested again.
    if (_level)
        engine::Tween::ScaleTo(*_level->GetTransform(), engine::Vector3(1), 0.2f, engine::Ease::OutBack);
}
