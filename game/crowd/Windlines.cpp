/*
 * Switches one particle system on or off in answer to bus signals: the wind-lines signal carries
 * the choice in isStart, while the finish signal stops it on a win and a loss alike.
 */
#include "game/crowd/Windlines.h"

#include "engine/fx/ParticleSystem.h"
#include "game/framework/SignalBus.h"
#include "game/framework/WindlinesSignal.h"

void Windlines::OnSyncStart() {
    // Without a bus neither handler is subscribed here.
    if (!_signalBus)
        return;
    _signalBus->Sub(this, &Windlines::WindlinesSignal);
    _signalBus->Sub(this, &Windlines::FinishSignal);
}

void Windlines::WindlinesSignal(const ::WindlinesSignal& signal) {
    engine::ParticleSystem* lines = _particleSystem.Get();
    if (!lines)
        return;
    if (signal.isStart)
        lines->Play();
    else
        lines->Stop();
}

void Windlines::FinishSignal(const FinishLevelHandler::FinishSignal&) {
    if (engine::ParticleSystem* lines = _particleSystem.Get())
        lines->Stop();
}

SWL_TYPE(Windlines, InjectedMono) {
    t.Field("_particleSystem", &Windlines::_particleSystem);
}
