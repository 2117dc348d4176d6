/*
 * Collects the UI hits under the pointer into one shared list and looks for a valid one.
 */
#include "game/ui/UiHelper.h"

#include "engine/core/Input.h"

std::vector<engine::RaycastResult> UiHelper::results;

std::vector<engine::RaycastResult>& UiHelper::RaycastMouse() {
    // Without this, a call with no event system would return the previous call's hits.
    results.clear();
    if (engine::EventSystem* events = engine::EventSystem::Current())
        events->RaycastAll(engine::Input::PointerPosition(), results);
    return results;
}

bool UiHelper::IsOnUi() {
    for (const engine::RaycastResult& r : RaycastMouse())
        if (r.IsValid())
            return true;
    return false;
}
