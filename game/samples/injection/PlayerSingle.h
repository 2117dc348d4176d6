#pragma once
// A single behaviour outside the system object: the container puts it into the injection list,
// so other behaviours can receive it through a marked field.
#include "engine/core/Reflect.h"
#include "game/framework/SingleMono.h"

namespace samples::injection {

class PlayerSingle : public SingleMono {
    SWL_REFLECT(PlayerSingle);

  public:
    /// Each moves the object one unit per second along that world direction, for this frame.
    void MoveUp();
    void MoveDown();
    void MoveLeft();
    void MoveRight();
};

}  // namespace samples::injection
