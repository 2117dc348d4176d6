#pragma once
#include "engine/core/Log.h"
#include "game/framework/InjectedMono.h"
#include "game/framework/SignalBus.h"

/// The scene's relay from behaviours that are not injectable (units) to the bus.
class InjectSignalHelper : public InjectedMono {
    SWL_REFLECT(InjectSignalHelper);

  public:
    template <class T>
    void Fire(T t) {
        if (!_signalBus) {
            engine::Log::Error("InjectSignalHelper has no signal bus: the scene has no container");
            return;
        }
        _signalBus->Fire(std::move(t));
    }
};
