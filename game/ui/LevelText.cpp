/*
 * Writes the number of the shown level into the caption, and leaves the text untouched when the
 * label or the scene progression is absent.
 */
#include "game/ui/LevelText.h"

#include <fmt/format.h>

#include "game/flow/SceneProgression.h"

SWL_TYPE(LevelText, InjectedMono) {
    t.Field("_usePrefix", &LevelText::_usePrefix);
    t.Field("_text", &LevelText::_text, engine::Get);
}

void LevelText::OnSyncStart() {
    if (!_text || !_sceneProgression)
        return;
    const int n = _sceneProgression->ShownLevel();
    _text->SetText(_usePrefix ? fmt::format("LEVEL {}", n) : fmt::format("{}", n));
}
