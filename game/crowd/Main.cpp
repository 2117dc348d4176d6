/*
 * Moves the crowd's lead, sideways on the track and freely in the air, and remembers where it
 * stood before a move so that the rows' catch-up can be measured.
 */
#include "game/crowd/Main.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/crowd/PlayerController.h"

engine::Vector3 Main::GetTarget() const {
    if (PlayerController* pc = playerController.Get())
        return pc->GetFirstUnit();
    return engine::Vector3(0);
}

void Main::UpdatePrevPositions() {
    _prevPositions = GetTransform()->GetPosition();
}

void Main::Move(float x) {
    engine::Transform* t = GetTransform();
    t->SetLocalPosition(engine::Vector3(t->GetLocalPosition().x + x, 0, 0));
}

// The turn has to come before the move. Seen from the old place, a target at (0, 1, 1) with
// forward +z means looking at (0, 1, 4), which tilts the lead upwards. Seen from the target
// itself, the direction would just be the old forward.
void Main::Fly(const engine::Vector3& target) {
    engine::Transform* t = GetTransform();
    t->LookAt(target + t->Forward() * 3.0f);
    t->SetPosition(target);
}

void Main::Init(engine::Transform* parent) {
    UpdatePrevPositions();
    GetTransform()->SetParent(parent, true);
}

SWL_TYPE(Main, engine::Behaviour) {
    t.Field("playerController", &Main::playerController);
    t.Field("_prevPositions", &Main::_prevPositions);
}
