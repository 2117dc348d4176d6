#include "game/crowd/Splash.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"

void Splash::Paint(const engine::Color& color) {
    if (auto* sprite = GetComponent<engine::SpriteRenderer>()) {
        sprite->color.r = color.r;
        sprite->color.g = color.g;
        sprite->color.b = color.b;
    }
    const engine::Vector3 at = GetTransform()->GetPosition();
    const float turn = std::fmod(std::abs(at.x * 131.7f + at.z * 71.3f), 360.0f);
    // The blot lies flat (turned onto the ground about X), so its own Z is the ground's normal.
    GetTransform()->Rotate(engine::Vector3(0, 0, turn));
}

void Splash::Start() {
    if (auto* sprite = GetComponent<engine::SpriteRenderer>())
        _alpha = sprite->color.a;
}

void Splash::Update() {
    auto* sprite = GetComponent<engine::SpriteRenderer>();
    if (!sprite)
        return;
    if (_alpha < 0)
        _alpha = sprite->color.a;
    _age += engine::Time::DeltaTime();
    const float u = _fade > 0 ? (_age - _hold) / _fade : (_age >= _hold ? 1.0f : 0.0f);
    const float t = std::fmin(1.0f, std::fmax(0.0f, u));
    // Eased, so the blot dries away rather than blinking out.
    sprite->color.a = _alpha * (1 - t * t * (3 - 2 * t));
    if (t >= 1)
        engine::Destroy(GetGameObject());
}

SWL_TYPE(Splash, engine::Behaviour) {
    t.Field("_hold", &Splash::_hold);
    t.Field("_fade", &Splash::_fade);
}
