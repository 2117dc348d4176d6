/*
 * Runs delayed callbacks as routines of this behaviour: each public method starts a coroutine that
 * waits, then calls through one shared guard. The callback is passed to the coroutine by value, so
 * it lives in the coroutine's own frame and stays valid after the caller has returned.
 */
#include "game/framework/WaitSystem.h"

#include <exception>

#include "engine/core/Log.h"

engine::RoutineHandle WaitSystem::WaitRoutine(float seconds, CallBack callBack) {
    return StartRoutine(TimedRoutine(seconds, std::move(callBack)));
}

engine::RoutineHandle WaitSystem::WaitFrameRoutine(CallBack callBack) {
    return StartRoutine(FrameRoutine(std::move(callBack)));
}

engine::Routine WaitSystem::TimedRoutine(float seconds, CallBack callBack) {
    co_await engine::WaitSeconds(seconds);
    ValidateAndInvokeCallBack(callBack);
}

engine::Routine WaitSystem::FrameRoutine(CallBack callBack) {
    co_await engine::NextFrame();
    ValidateAndInvokeCallBack(callBack);
}

void WaitSystem::ValidateAndInvokeCallBack(const CallBack& callBack) {
    if (!callBack)
        return;
    // Caught here, so that a throwing callback does not carry its exception into the routine that
    // awaited.
    try {
        callBack();
    } catch (...) {
        engine::Log::Exception(std::current_exception(), "delayed call of WaitSystem");
    }
}

SWL_TYPE(WaitSystem, engine::Behaviour) {}
