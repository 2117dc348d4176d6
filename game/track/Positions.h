#pragma once
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Serialization.h"

/// A stored list of points (a JSON asset under assets/positions/): what a layout tool leaves for
/// others to read. `{"pos": [[x, y, z], ...]}`.
class Positions {
  public:
    const std::vector<engine::Vector3>& GetPositions() const { return pos; }
    void Save(std::vector<engine::Vector3> positions) { pos = std::move(positions); }

    static std::shared_ptr<Positions> FromJson(const engine::Json& data, engine::ReadContext& ctx);
    engine::Json ToJson() const;

  private:
    std::vector<engine::Vector3> pos;
};
