// The browser build's read access to the crowd, for the page's tests: they steer with a finger and
// then ask the game where the crowd went, instead of guessing it from how long they waited.
#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include <limits>

#include "engine/cameras/Camera.h"
#include "engine/core/World.h"
#include "game/crowd/Main.h"
#include "game/crowd/PlayerController.h"

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

PlayerController* Crowd() {
    engine::World* world = engine::World::Current();
    return world ? world->FindObjectOfType<PlayerController>() : nullptr;
}

}  // namespace

// Distances are track metres; sideways ones are across the track point's direction, positive to
// its right. NaN while the scene has no crowd.
extern "C" {

/// Where the finger has put the lead: its offset from the track point.
EMSCRIPTEN_KEEPALIVE double swl_crowd_lead_x() {
    PlayerController* pc = Crowd();
    Main* main = pc ? pc->GetMain() : nullptr;
    return main ? static_cast<double>(main->GetTransform()->GetLocalPosition().x) : kNone;
}

/// Where the rows have got to: their mean offset from the track point (they follow the lead over
/// several frames).
EMSCRIPTEN_KEEPALIVE double swl_crowd_rows_x() {
    PlayerController* pc = Crowd();
    engine::Transform* root = pc ? pc->GetRootMain() : nullptr;
    if (!root)
        return kNone;
    double sum = 0;
    int n = 0;
    for (const auto& r : pc->UnitsLines())
        if (const UnitsLine* row = r.Get()) {
            sum += glm::dot(row->GetTransform()->GetPosition() - root->GetPosition(), root->Right());
            ++n;
        }
    return n > 0 ? sum / n : kNone;
}

/// Where the camera that draws the picture stands: its offset from the track point (it follows the
/// crowd sideways, damped).
EMSCRIPTEN_KEEPALIVE double swl_crowd_camera_x() {
    PlayerController* pc = Crowd();
    engine::Transform* root = pc ? pc->GetRootMain() : nullptr;
    engine::Camera* camera = engine::Camera::Main();
    if (!root || !camera)
        return kNone;
    return glm::dot(camera->GetTransform()->GetPosition() - root->GetPosition(), root->Right());
}

/// One coordinate (0 x, 1 y, 2 z) of the track point in the world: it moves once the run is on.
EMSCRIPTEN_KEEPALIVE double swl_crowd_track_point(int axis) {
    PlayerController* pc = Crowd();
    engine::Transform* root = pc ? pc->GetRootMain() : nullptr;
    if (!root || axis < 0 || axis > 2)
        return kNone;
    return static_cast<double>(root->GetPosition()[axis]);
}

/// The steering rule: track metres per screen width of drag, and the lead's limit either side.
EMSCRIPTEN_KEEPALIVE double swl_crowd_sensitivity() {
    PlayerController* pc = Crowd();
    return pc ? static_cast<double>(pc->GetSensitivityMove()) : kNone;
}
EMSCRIPTEN_KEEPALIVE double swl_crowd_limit() {
    PlayerController* pc = Crowd();
    return pc ? static_cast<double>(pc->GetLimitOfsetMove()) : kNone;
}
}
#endif
