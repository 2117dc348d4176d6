/*
 * Registers the relay, which adds no fields; InjectedMono's registration covers the bus.
 */
#include "game/framework/InjectSignalHelper.h"

SWL_TYPE(InjectSignalHelper, InjectedMono) {}
