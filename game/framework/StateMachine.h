#pragma once
#include <string>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "game/framework/State.h"
#include "game/framework/StateData.h"

/// A name-keyed state machine: forwards the per-frame and per-step calls to the active state and
/// switches states after an optional delay. Between a switch request and the end of its wait the
/// previous state has had StateExit but still receives updates.
class StateMachine : public engine::Behaviour {
    SWL_REFLECT(StateMachine);

  public:
    /// Builds the states by name (a later entry of a name replaces an earlier one) and tells
    /// each state its machine.
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

    /// Exits the active state at once and enters `state` after `waitTime` seconds (at the
    /// earliest on the next frame). An unknown name is an error; the active state's own name
    /// does nothing.
    void SetState(const std::string& state, float waitTime = 0.0f);
    const std::string& ActiveStateName() const { return activeStateName; }

    engine::List<StateData> states;

  private:
    engine::Routine WaitTime(float time, std::function<void()> callBack);

    std::unordered_map<std::string, StateData> stateDict;
    engine::Ref<State> activeState;
    std::string activeStateName;
    engine::RoutineHandle switchRoutine;
};
