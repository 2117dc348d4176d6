#pragma once
// Placed in demo scenes where screenshots are taken; the executable's --screenshot option does
// the capturing, so the behaviour itself does nothing.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace samples::demo {

class CaptureScreenShot : public engine::Behaviour {
    SWL_REFLECT(CaptureScreenShot);
};

}  // namespace samples::demo
