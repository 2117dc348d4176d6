/*
 * Registers State as a Behaviour and exposes its machine reference to reflection.
 */
#include "game/framework/State.h"

#include "game/framework/StateMachine.h"

SWL_TYPE(State, engine::Behaviour) {
    t.Field("StateMachine", &State::StateMachine);
}
