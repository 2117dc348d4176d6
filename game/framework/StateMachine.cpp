/*
 * Keeps the editor-set states in a dictionary by name and passes frame and step updates to the
 * active one. SetState exits the active state at once, then leaves the change of `activeState` and
 * the enter call to a routine that runs after the wait. Awake must have filled the dictionary
 * before SetState can find a name.
 */
#include "game/framework/StateMachine.h"

#include "engine/core/Log.h"

void StateMachine::Awake() {
    for (const StateData& entry : states) {
        stateDict[entry.Name] = entry;
        if (State* s = entry.Component.Get())
            s->StateMachine.Reset(this);
    }
}

void StateMachine::Update() {
    if (State* s = activeState.Get())
        s->StateUpdate();
}

void StateMachine::FixedUpdate() {
    if (State* s = activeState.Get())
        s->StateFixedUpdate();
}

void StateMachine::SetState(const std::string& state, float waitTime) {
    auto it = stateDict.find(state);
    if (it == stateDict.end()) {
        engine::Log::Error("State does not exist");
        return;
    }
    engine::Ref<State> next = it->second.Component;
    if (activeState && next == activeState)
        return;
    activeStateName = state;
    if (State* s = activeState.Get())
        s->StateExit();
    // A switch still waiting is dropped, so the latest request wins: with no active state, asking
    // for A and then B during A's wait enters only B.
    if (switchRoutine)
        StopRoutine(switchRoutine);
    switchRoutine = StartRoutine(WaitTime(waitTime, [this, next] {
        activeState = next;
        if (State* s = activeState.Get())
            s->StateEnter();
    }));
}

engine::Routine StateMachine::WaitTime(float time, std::function<void()> callBack) {
    co_await engine::WaitSeconds(time);
    if (callBack)
        callBack();
}

SWL_TYPE(StateMachine, engine::Behaviour) {
    t.Field("states", &StateMachine::states);
}
