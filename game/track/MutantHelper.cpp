/*
 * Passes the attack clip's hit moment on to the boss as Mutant::Kill, unless the last MutantSignal
 * reported the boss dead.
 */
#include "game/track/MutantHelper.h"

#include "game/framework/MutantSignal.h"
#include "game/framework/SignalBus.h"
#include "game/track/Mutant.h"

void MutantHelper::OnSyncStart() {
    if (_signalBus)
        _signalBus->Sub(this, &MutantHelper::MutantSignal);
}

void MutantHelper::MutantSignal(const ::MutantSignal& signal) {
    // The latest signal wins: the boss sends false when it is engaged and true when it falls.
    _isMutantDied = signal.isDied;
}

void MutantHelper::Attack() {
    if (_isMutantDied)
        return;
    if (Mutant* mutant = _mutant.Get())
        mutant->Kill();
}

SWL_TYPE(MutantHelper, InjectedMono) {
    t.Field("_mutant", &MutantHelper::_mutant);
    t.Field("_isMutantDied", &MutantHelper::_isMutantDied);
    t.Method("Attack", &MutantHelper::Attack);
}
