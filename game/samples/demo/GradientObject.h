#pragma once
// A data asset that holds a sky colour gradient for demo scenes
// (assets/gradients/<Name>.json: {"gradient": {...}}, see engine/render/Gradient.h).
#include <memory>

#include "engine/core/Serialization.h"
#include "engine/render/Gradient.h"

namespace samples::demo {

class GradientObject {
  public:
    static std::shared_ptr<GradientObject> FromJson(const engine::Json& data, engine::ReadContext& ctx);

    /// Created empty.
    engine::Gradient gradient;
};

}  // namespace samples::demo
