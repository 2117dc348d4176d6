#pragma once
// A pooled scene object of the pool sample: it hides while it waits in the pool and shows itself
// when it is handed out.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "game/utils/IPoolObject.h"

namespace samples::pool {

class PoolObjectMono : public engine::Behaviour, public IPoolObject {
    SWL_REFLECT(PoolObjectMono);

  public:
    void OnEnterPool() override;
    void OnExitPool() override;
};

}  // namespace samples::pool
