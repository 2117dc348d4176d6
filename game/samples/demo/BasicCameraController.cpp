#include "game/samples/demo/BasicCameraController.h"

#include "engine/core/Input.h"
#include "engine/core/Time.h"

SWL_TYPE(samples::demo::BasicCameraController, engine::Behaviour) {
    t.Field("Speed", &samples::demo::BasicCameraController::Speed);
}

namespace samples::demo {

namespace {
// The pointer as a share of the screen; false while the screen has no size.
bool Normalised(engine::Vector2& out) {
    const int w = engine::Screen::Width(), h = engine::Screen::Height();
    if (w <= 0 || h <= 0)
        return false;
    const engine::Vector2 p = engine::Input::PointerPosition();
    out = {p.x / static_cast<float>(w), p.y / static_cast<float>(h)};
    return true;
}
}  // namespace

void BasicCameraController::Start() {
    _previousPos = engine::Input::PointerPosition();
    _tr = GetTransform();
}

void BasicCameraController::Update() {
    if (!_tr)
        return;
    engine::Vector2 p;
    if (!Normalised(p))
        return;
    if (engine::Input::PointerDown())
        _previousPos = p;
    if (!engine::Input::PointerHeld())
        return;
    const engine::Vector2 d = p - _previousPos;
    _previousPos = p;
    engine::Vector3 v = -d.x * _tr->Right() - d.y * _tr->Up();
    v.y = 0;
    // A still pointer (or a drag straight along a vertical axis) gives no direction to glide in.
    const float length = glm::length(v);
    if (length < 1e-6f)
        return;
    _tr->SetPosition(_tr->GetPosition() + v / length * engine::Time::DeltaTime() * Speed);
}

}  // namespace samples::demo
