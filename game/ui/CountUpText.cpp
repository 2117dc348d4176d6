/*
 * `Play` either writes the amount straight away or starts a routine that rewrites the label each
 * frame. The routine handle is the only state between calls: it is set while a count runs and
 * cleared when it ends.
 */
#include "game/ui/CountUpText.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/utils/StringUtils.h"

SWL_TYPE(CountUpText, engine::Behaviour) {
    t.Field("_text", &CountUpText::_text, engine::Get);
    t.Field("_duration", &CountUpText::_duration);
}

void CountUpText::Play(int amount) {
    if (!_text)
        _text.Reset(GetComponent<engine::Text>());
    // A count still running would go on writing its own numbers into the same label.
    if (_routine)
        StopRoutine(_routine);
    _routine = {};
    if (!GetGameObject()->ActiveInHierarchy() || _duration <= 0 || amount <= 0) {
        if (_text)
            _text->SetText(StringUtils::ToKMB(amount));
        return;
    }
    _routine = StartRoutine(Count(amount));
}

engine::Routine CountUpText::Count(int amount) {
    const double start = engine::World::Get().GetTime().time;
    for (;;) {
        // With 0.9 s and an amount of 200, 0.45 s gives t = 0.5, an eased share of 0.75 and a
        // label of 150.
        const double t = (engine::World::Get().GetTime().time - start) / _duration;
        if (t >= 1)
            break;
        // Eases out: the count slows down as it nears the amount.
        const double eased = 1 - (1 - t) * (1 - t);
        if (_text)
            _text->SetText(StringUtils::ToKMB(static_cast<int>(std::floor(eased * amount))));
        co_await engine::NextFrame();
    }
    // The loop ends without writing, so the exact amount is set here.
    if (_text)
        _text->SetText(StringUtils::ToKMB(amount));
    _routine = {};
}
