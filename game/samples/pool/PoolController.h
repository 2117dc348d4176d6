#pragma once
// The pool sample: each release of the space key takes an object from the pool (a new copy of the
// pre-built object when the pool is empty) and gives it back 2 s later. Going away, it empties the
// pool, whose objects go with the scene.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "game/samples/pool/PoolObjectMono.h"

namespace samples::pool {

class PoolController : public engine::Behaviour {
    SWL_REFLECT(PoolController);

  public:
    void Update() override;
    void OnDestroy() override;

  private:
    engine::Routine DestroyObjectAfterTime(engine::Ref<PoolObjectMono> obj);

    /// Editor-set: the pre-built object to copy.
    engine::Ref<PoolObjectMono> _prefab;
};

}  // namespace samples::pool
