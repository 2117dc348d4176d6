#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"

/// The scene's delayed-call service, on the system object. The waiting routines run on this
/// behaviour, so a delayed call outlives the caller's own routines; stopping a returned handle on
/// this behaviour cancels its call.
class WaitSystem : public engine::Behaviour {
    SWL_REFLECT(WaitSystem);

  public:
    using CallBack = std::function<void()>;

    /// Calls `callBack` once `seconds` of game time have passed, at the earliest on the next frame
    /// (also for zero or less).
    engine::RoutineHandle WaitRoutine(float seconds, CallBack callBack);
    /// Calls `callBack` on the next frame.
    engine::RoutineHandle WaitFrameRoutine(CallBack callBack);

  private:
    static engine::Routine TimedRoutine(float seconds, CallBack callBack);
    static engine::Routine FrameRoutine(CallBack callBack);
    /// An empty callback calls nothing; a failing one is logged and the service goes on.
    static void ValidateAndInvokeCallBack(const CallBack& callBack);
};
