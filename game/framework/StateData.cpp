/*
 * Registers StateData, without a base type, and exposes its name and component.
 */
#include "game/framework/StateData.h"

#include "engine/core/Reflect.h"
#include "game/framework/State.h"

SWL_TYPE(StateData, void) {
    t.Field("Name", &StateData::Name);
    t.Field("Component", &StateData::Component);
}
