/*
 * Turns physical contact into a hazard's effect. OnCollisionEnter finds the Unit and calls the
 * subclass's Play, which can pass it on to Hit for the shared damage and signal.
 */
#include "game/track/Obstacle.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/crowd/Unit.h"
#include "game/framework/HazardSignal.h"
#include "game/framework/SignalBus.h"
#include "game/track/Enemy.h"

// A pure virtual destructor still needs a body, since each derived destructor calls it.
Obstacle::~Obstacle() = default;

void Obstacle::OnSyncStart() {
    engine::Transform* t = GetTransform();
    _visual.Reset(t->ChildCount() > 0 ? t->GetChild(0) : nullptr);
    engine::Rigidbody* body = GetComponent<engine::Rigidbody>();
    // A body already on the object is reused, but its constraints are overwritten.
    if (!body)
        body = GetGameObject()->AddComponent<engine::Rigidbody>();
    body->SetConstraints(engine::RigidbodyConstraints::FreezeAll);
    _rigidbody.Reset(body);
}

void Obstacle::OnCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject)
        return;
    if (Unit* unit = collision.gameObject->GetComponent<Unit>())
        Play(*unit);
}

void Obstacle::Hit(Unit& unit) {
    // A unit already dying or carried off (a ragdoll) is no loss of this hit.
    const bool counts = !unit.IsDied() && !unit.IsDestroyPending() && !unit.GetComponent<Enemy>();
    // counts is taken beforehand because this call can change what it tests; IsDied is asked again
    // because a unit may survive the hit.
    unit.Died(false, true);
    if (counts && unit.IsDied() && _signalBus)
        _signalBus->Fire(HazardSignal{});
}

SWL_TYPE(Obstacle, InjectedMono) {
    t.Field("_isActive", &Obstacle::_isActive);
    t.Field("_speed", &Obstacle::_speed);
}
