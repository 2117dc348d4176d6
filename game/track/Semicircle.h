#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

class Positions;

/// A layout tool: before the first frame it places copies of `origin` on concentric half-rings
/// around the world origin (row r holds countsLine[r] + 1 copies, rows `stepZ` apart) and stores
/// their positions in `positions`.
class Semicircle : public engine::Behaviour {
    SWL_REFLECT(Semicircle);

  public:
    std::vector<std::int32_t> countsLine;
    engine::Ref<engine::GameObject> origin;
    float radius = 2;
    float stepZ = 1;
    std::int32_t count = 0;
    std::shared_ptr<Positions> positions;
    float MAXANGLE = 180;
    float startAngle = 0;

    void Start() override;
    void Pos();
};
