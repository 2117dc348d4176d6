#pragma once
// The second form of the bending shader's feeder: an offset instead of a direction.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"

namespace samples::demo {

class RoundMeshV2 : public engine::Behaviour {
    SWL_REFLECT(RoundMeshV2);

  public:
    void Update() override;

    engine::Ref<engine::Transform> Center;
    std::shared_ptr<engine::Material> Material;
    float Power = 0;
    float Offset = 0;
};

}  // namespace samples::demo
