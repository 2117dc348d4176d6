/*
 * An entering object that carries a `Main` makes this component send its own position over the
 * signal bus. It then deactivates the linked drop zone's object and destroys itself.
 */
#include "game/track/TriggerPlayerConroller.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/crowd/Main.h"
#include "game/framework/SignalBus.h"
#include "game/framework/TriggerPlayerConrollerSignal.h"
#include "game/track/DropTrigger.h"

void TriggerPlayerConroller::OnTriggerEnter(engine::Collider& other) {
    // Once `Destroy` below has been called, another entry could still arrive before the removal,
    // and it must not fire the signal again.
    if (!engine::Alive(this) || IsDestroyPending())
        return;
    if (!other.GetGameObject()->GetComponent<Main>())
        return;
    if (_signalBus)
        _signalBus->Fire(TriggerPlayerConrollerSignal(GetTransform()->GetPosition()));
    if (DropTrigger* drop = _dropTrigger.Get())
        drop->GetGameObject()->SetActive(false);
    engine::Destroy(this);
}

SWL_TYPE(TriggerPlayerConroller, InjectedMono) {
    t.Field("_dropTrigger", &TriggerPlayerConroller::_dropTrigger);
}
