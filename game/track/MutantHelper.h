#pragma once
#include "engine/core/Object.h"
#include "game/framework/InjectedMono.h"

class Mutant;
struct MutantSignal;

/// Sits with the boss's animation controller: the hit moment of the boss's
/// attack clip calls Attack, which turns it into a blow at the mega unit unless
/// the boss has been beaten.
class MutantHelper : public InjectedMono {
    SWL_REFLECT(MutantHelper);

  public:
    void OnSyncStart() override;
    /// The hit moment of the attack clip (called by the clip, not by code).
    void Attack();
    void MutantSignal(const ::MutantSignal& signal);

    bool IsMutantDied() const { return _isMutantDied; }

  private:
    engine::Ref<Mutant> _mutant;
    bool _isMutantDied = false;
};
