#pragma once
// A free camera for demo scenes: dragging the pointer glides the object over the ground plane
// against the drag, at Speed units per second.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"

namespace samples::demo {

class BasicCameraController : public engine::Behaviour {
    SWL_REFLECT(BasicCameraController);

  public:
    void Start() override;
    void Update() override;

    float Speed = 1;

  private:
    engine::Ref<engine::Transform> _tr;
    engine::Vector2 _previousPos{0, 0};
};

}  // namespace samples::demo
