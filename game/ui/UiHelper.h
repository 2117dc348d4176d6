#pragma once
// Whether the pointer is over a UI element, through the scene's UI event system. The result list
// is shared and reused by every call, so the test is not reentrant and a caller that keeps the
// list sees it overwritten by the next call.
#include <vector>

#include "engine/ui/EventSystem.h"

class UiHelper {
  public:
    UiHelper() = delete;

    /// The UI elements under the pointer (the mouse, or the first touch), top first; empty
    /// without an event system in the scene.
    static std::vector<engine::RaycastResult>& RaycastMouse();
    /// True at the first valid result (it names an object and the raycaster that found it).
    static bool IsOnUi();

    static std::vector<engine::RaycastResult> results;
};
