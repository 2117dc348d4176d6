/*
 * Tells which way the pointer has moved from a point, by sign only. From 100 to 140 gives 1, and
 * there is no dead zone.
 */
#include "game/crowd/InputExtensionMethods.h"

#include "engine/core/Input.h"

namespace {
float Sign(float click, float now) {
    if (click > now)
        return -1.0f;
    if (click < now)
        return 1.0f;
    return 0.0f;
}
}  // namespace

engine::Vector2 InputExtensionMethods::GetDragDirection(const engine::Vector2& clickPoint) {
    const engine::Vector2 now = engine::Input::PointerPosition();
    return {Sign(clickPoint.x, now.x), Sign(clickPoint.y, now.y)};
}
