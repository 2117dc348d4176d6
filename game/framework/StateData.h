#pragma once
#include <string>

#include "engine/core/Object.h"

class State;

/// One entry of a state machine's editor-set list.
struct StateData {
    std::string Name;
    engine::Ref<State> Component;
};
