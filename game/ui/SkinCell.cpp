/*
 * Turns the state its caller has worked out into colours, texts and switched objects; Show keeps
 * none of it, so the cell stays as drawn until the next call, and a reference left unset just
 * skips its part.
 */
#include "game/ui/SkinCell.h"

#include "engine/core/GameObject.h"

SWL_TYPE(SkinCell, engine::Behaviour) {
    t.Field("_swatch", &SkinCell::_swatch);
    t.Field("_accent", &SkinCell::_accent);
    t.Field("_frame", &SkinCell::_frame);
    t.Field("_name", &SkinCell::_name);
    t.Field("_status", &SkinCell::_status);
    t.Field("_tick", &SkinCell::_tick);
    t.Field("_lock", &SkinCell::_lock);
    t.Field("_button", &SkinCell::_button);
}

void SkinCell::Show(const engine::Color& primary, const engine::Color& secondary, const std::string& name,
                    const std::string& status, Offer offer, bool selected) {
    // A skin out of reach keeps its colours but dimmed, so the grid still shows what it offers.
    const bool reachable = offer != Offer::Locked && offer != Offer::TooDear;
    auto dim = [&](engine::Color c) {
        if (reachable)
            return c;
        // Squeezes each channel from 0..1 into 0.3..0.85: black turns to 0.3 grey, white to 0.85,
        // and alpha stays as given.
        return engine::Color{0.55f * c.r + 0.3f, 0.55f * c.g + 0.3f, 0.55f * c.b + 0.3f, c.a};
    };
    if (_swatch)
        _swatch->SetColor(dim(primary));
    if (_accent)
        _accent->SetColor(dim(secondary));
    if (_name)
        _name->SetText(name);
    if (_status) {
        _status->SetText(status);
        // Owned, TooDear and Locked share the grey, so there only the caption's words tell them
        // apart.
        _status->SetColor(offer == Offer::Affordable ? engine::Color{0.11f, 0.56f, 0.28f, 1}
                          : offer == Offer::Worn     ? engine::Color{0.2f, 0.45f, 0.95f, 1}
                                                     : engine::Color{0.45f, 0.48f, 0.58f, 1});
    }
    if (_frame)
        _frame->SetColor(selected ? engine::Color{0.2f, 0.45f, 0.95f, 1}
                                  : engine::Color{0.9f, 0.92f, 0.96f, 1});
    if (_tick)
        _tick->SetActive(offer == Offer::Worn);
    // TooDear is dimmed like Locked but gets no lock, since only money is short.
    if (_lock)
        _lock->SetActive(offer == Offer::Locked);
}
