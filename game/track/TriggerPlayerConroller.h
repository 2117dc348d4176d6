#pragma once
#include "engine/core/Object.h"
#include "game/framework/InjectedMono.h"

class DropTrigger;

/// The landing of a jump: when the crowd's lead enters, the crowd runs on from here and the drop
/// zone under the jump is switched off. Fires once.
class TriggerPlayerConroller : public InjectedMono {
    SWL_REFLECT(TriggerPlayerConroller);

  public:
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    engine::Ref<DropTrigger> _dropTrigger;
};
