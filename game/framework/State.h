#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class StateMachine;

/// One named state of a StateMachine: a behaviour whose hooks the machine calls while the state
/// is active.
class State : public engine::Behaviour {
    SWL_REFLECT(State);

  public:
    /// The owning machine, set by the machine at its creation.
    engine::Ref<::StateMachine> StateMachine;

    virtual void StateEnter() = 0;
    virtual void StateUpdate() = 0;
    virtual void StateFixedUpdate() = 0;
    virtual void StateExit() = 0;
};
