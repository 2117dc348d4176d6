/*
 * Keeps the first behaviour to awake as the shared firing point while it lives.
 */
#include "game/framework/InjectSignal.h"

engine::Ref<InjectSignal> InjectSignal::_injectSignal;

void InjectSignal::Awake() {
    if (!_injectSignal)
        _injectSignal.Reset(this);
}

SWL_TYPE(InjectSignal, engine::Behaviour) {
    t.Field("_injectSignalHelper", &InjectSignal::_injectSignalHelper);
}
