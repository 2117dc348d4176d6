#include "game/track/DropTrigger.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/crowd/Unit.h"

void DropTrigger::OnTriggerEnter(engine::Collider& other) {
    Unit* unit = other.GetGameObject()->GetComponent<Unit>();
    if (!unit || unit->IsDied())
        return;
    // Four parents up from a seated crowd unit (dot, row, rows' parent, crowd root) is the crowd;
    // its first child carries the direction of the run.
    engine::Transform* up = unit->GetTransform();
    for (int i = 0; i < 4 && up && up->GetParent(); ++i)
        up = up->GetParent();
    engine::Transform* x = up && up->ChildCount() > 0 ? up->GetChild(0) : up;
    if (!x)
        return;
    unit->Drop(x->Forward(), x->GetRotation());
}

SWL_TYPE(DropTrigger, InjectedMono) {}
