/*
 * Moves and turns its transform every frame, with both rates scaled by speed.
 */
#include "game/track/Droping.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

void Droping::Update() {
    engine::Transform* t = GetTransform();
    const float dt = engine::Time::DeltaTime();
    t->SetRotation(engine::math::Slerp(t->GetRotation(), rotation, speed / 5.0f * dt));
    // Normalizing after the downward bias keeps the pace at speed: direction (0, 0, 1) sinks half
    // a unit per unit forward.
    t->SetPosition(t->GetPosition() +
                   engine::math::Normalized(direction + engine::Vector3(0, -0.5f, 0)) * speed * dt);
}

SWL_TYPE(Droping, engine::Behaviour) {
    t.Field("speed", &Droping::speed);
    t.Field("direction", &Droping::direction);
    t.Field("rotation", &Droping::rotation);
}
