/*
 * Turns its box collider into a trigger at start-up, then plays the linked Mutant when an object
 * with Main enters.
 */
#include "game/track/Finish.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/crowd/Main.h"
#include "game/track/Mutant.h"

void Finish::OnSyncStart() {
    if (engine::BoxCollider* box = _boxCollider.Get())
        box->SetIsTrigger(true);
}

void Finish::OnTriggerEnter(engine::Collider& other) {
    if (!engine::Alive(this) || IsDestroyPending())
        return;
    if (!other.GetGameObject()->GetComponent<Main>())
        return;
    if (Mutant* mutant = _mutant.Get())
        mutant->Play();
    // Removing the component makes this a single event; the check on entry covers further contacts
    // while destruction is pending.
    engine::Destroy(this);
}

SWL_TYPE(Finish, InjectedMono) {
    t.Field("_boxCollider", &Finish::_boxCollider, engine::Get);
    t.Field("_mutant", &Finish::_mutant);
}
