#pragma once
#include "engine/core/Object.h"
#include "game/framework/InjectedMono.h"

namespace engine {
class BoxCollider;
class Collider;
}  // namespace engine
class Mutant;

/// The finish trigger at the end of the track: the crowd's lead crossing it
/// engages the boss, once.
class Finish : public InjectedMono {
    SWL_REFLECT(Finish);

  public:
    void OnSyncStart() override;
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    engine::Ref<engine::BoxCollider> _boxCollider;
    engine::Ref<Mutant> _mutant;
};
