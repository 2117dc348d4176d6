/*
 * Ties the object's active state to the pool's enter and exit calls, which PoolReadout relies on
 * for its counts.
 */
#include "game/samples/pool/PoolObjectMono.h"

#include "engine/core/GameObject.h"

SWL_TYPE(samples::pool::PoolObjectMono, engine::Behaviour) {}

namespace samples::pool {

void PoolObjectMono::OnEnterPool() {
    GetGameObject()->SetActive(false);
}

void PoolObjectMono::OnExitPool() {
    GetGameObject()->SetActive(true);
}

}  // namespace samples::pool
