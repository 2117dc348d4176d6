#pragma once
// Scene glue of the pool sample: a label that counts the pool's objects, so that reuse can be
// seen (the count of objects made stops growing once the pool hands back old ones).
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"

namespace samples::pool {

class PoolReadout : public engine::Behaviour {
    SWL_REFLECT(PoolReadout);

  public:
    void LateUpdate() override;

  private:
    engine::Ref<engine::Text> _text;  // editor-set
};

}  // namespace samples::pool
