#pragma once
// Feeds a bending shader its centre, direction and power every frame, so that moving the centre
// object reshapes every mesh drawn with the material.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"

namespace samples::demo {

class RoundMesh : public engine::Behaviour {
    SWL_REFLECT(RoundMesh);

  public:
    void Update() override;

    engine::Ref<engine::Transform> Center;
    std::shared_ptr<engine::Material> Material;
    float Power = 0;
    engine::Vector3 Direction{0, 0, 0};
};

}  // namespace samples::demo
