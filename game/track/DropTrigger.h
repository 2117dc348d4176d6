#pragma once
#include "game/framework/InjectedMono.h"

/// The drop zone under a jump: a unit that falls into it leaves the crowd and is thrown as a
/// ragdoll. The jump's landing switches the zone off.
class DropTrigger : public InjectedMono {
    SWL_REFLECT(DropTrigger);

  public:
    void OnTriggerEnter(engine::Collider& other) override;
};
