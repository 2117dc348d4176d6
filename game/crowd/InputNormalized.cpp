/*
 * Scales the pointer position by the screen size without clamping. 540 on a width of 1080 gives
 * 0.5.
 */
#include "game/crowd/InputNormalized.h"

#include "engine/core/Input.h"

engine::Vector2 InputNormalized::GetMousePos() {
    const int w = engine::Screen::Width();
    const int h = engine::Screen::Height();
    if (w <= 0 || h <= 0)
        return {0, 0};
    const engine::Vector2 p = engine::Input::PointerPosition();
    return {p.x / static_cast<float>(w), p.y / static_cast<float>(h)};
}
