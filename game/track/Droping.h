#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

/// A free-falling mover: drifts along its direction and downward while it turns toward a set
/// orientation.
class Droping : public engine::Behaviour {
    SWL_REFLECT(Droping);

  public:
    float speed = 1;
    engine::Vector3 direction{0};
    engine::Quaternion rotation = engine::math::Identity();

    void Update() override;
};
