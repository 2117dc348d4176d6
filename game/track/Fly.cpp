/*
 * Waits for an object with Main to enter, then fires one FlySignal with the trajectory's path and
 * _limitOfset, and removes itself.
 */
#include "game/track/Fly.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/crowd/Main.h"
#include "game/framework/FlySignal.h"
#include "game/framework/SignalBus.h"
#include "game/track/Trajectory.h"

void Fly::OnTriggerEnter(engine::Collider& other) {
    if (!engine::Alive(this) || IsDestroyPending())
        return;
    if (!other.GetGameObject()->GetComponent<Main>())
        return;
    const Trajectory* trajectory = _trajectory.Get();
    // Without a trajectory the signal still goes out, carrying an empty path, so handlers must
    // accept one.
    if (_signalBus)
        _signalBus->Fire(
            FlySignal(trajectory ? trajectory->GetPath() : std::vector<engine::Vector3>{}, _limitOfset));
    engine::Destroy(this);
}

SWL_TYPE(Fly, InjectedMono) {
    t.Field("_trajectory", &Fly::_trajectory, engine::Get);
    t.Field("_limitOfset", &Fly::_limitOfset);
}
