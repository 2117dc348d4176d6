/*
 * Starts a separate routine for each object taken, so several can be out at once, each with its
 * own two-second wait.
 */
#include "game/samples/pool/PoolController.h"

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/utils/Pool.h"

SWL_TYPE(samples::pool::PoolController, engine::Behaviour) {
    t.Field("_prefab", &samples::pool::PoolController::_prefab);
}

namespace samples::pool {

void PoolController::Update() {
    if (!engine::Input::GetKeyUp(engine::Key::Space))
        return;
    // The lambda makes the new copy; without a prefab it logs and returns null, and then no
    // routine is started.
    PoolObjectMono* obj = Pool<PoolObjectMono>::GetFromPool([this]() -> PoolObjectMono* {
        if (!_prefab) {
            engine::Log::Error("PoolController: no pre-built object to copy");
            return nullptr;
        }
        return engine::Instantiate(*_prefab);
    });
    if (obj)
        StartRoutine(DestroyObjectAfterTime(engine::Ref<PoolObjectMono>(obj)));
}

void PoolController::OnDestroy() {
    Pool<PoolObjectMono>::ForceClearAll();
}

engine::Routine PoolController::DestroyObjectAfterTime(engine::Ref<PoolObjectMono> obj) {
    co_await engine::WaitSeconds(2.0f);
    // Tested again after the wait, as the object can be destroyed in those two seconds.
    if (obj)
        Pool<PoolObjectMono>::SetInPool(obj.Get());
}

}  // namespace samples::pool
