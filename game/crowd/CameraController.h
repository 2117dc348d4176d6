#pragma once
#include <cstdint>

#include "game/framework/InjectedMono.h"

/// The camera rig's mode switch.
class CameraController : public InjectedMono {
    SWL_REFLECT(CameraController);

  public:
    enum class State : std::int32_t { None = 0, Root = 1, Main = 2, Fight = 3, TargetGrpop = 4, Finish = 5 };
};
