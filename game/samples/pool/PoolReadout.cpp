/*
 * Counts the scene's pooled objects instead of asking the pool, and rewrites the label in each
 * LateUpdate.
 */
#include "game/samples/pool/PoolReadout.h"

#include <fmt/format.h>

#include "engine/core/World.h"
#include "game/samples/pool/PoolObjectMono.h"

SWL_TYPE(samples::pool::PoolReadout, engine::Behaviour) {
    t.Field("_text", &samples::pool::PoolReadout::_text);
}

namespace samples::pool {

void PoolReadout::LateUpdate() {
    if (!_text)
        return;
    const engine::World& w = engine::World::Get();
    // Pooled objects are the inactive ones: they hide while they wait.
    const auto all = w.FindObjectsOfType<PoolObjectMono>(true).size();
    const auto shown = w.FindObjectsOfType<PoolObjectMono>(false).size();
    // The shown objects are part of all, so the difference can't drop below zero: 5 made with 2
    // active leaves 3 in the pool.
    _text->SetText(fmt::format("made {}, in use {}, in the pool {}", all, shown, all - shown));
}

}  // namespace samples::pool
