#pragma once
/// Routines: C++20 coroutines owned by a component.
///
///     Routine Blink(float s) {
///         co_await WaitSeconds(s);      // seconds of game time
///         co_await NextFrame();         // one frame
///         co_await NextFixedStep();     // the next physics step, after its trigger calls
///         co_await WaitUntil([&] { return done; });
///         co_await OtherRoutine();      // runs a nested routine to its end
///     }
///     handle = StartRoutine(Blink(0.5f));
///
/// Starting a routine runs it up to its first wait inside the start call. A wait of seconds
/// resumes at the first frame at which the time has elapsed, never in the frame that asked (even
/// for zero). WaitUntil tests its condition at once and then once per frame. Destroying the owner or
/// deactivating its object ends its routines; disabling the component alone does not. An
/// exception escaping a routine is written with a trace to the error log and ends that routine.
///
/// Routines count game frames: while the time scale is 0 (the game is paused) no game time passes
/// and no routine resumes, whatever it waits for; each wait goes on once the clock runs again.
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "engine/core/Coroutine.h"

namespace engine {

struct RoutineRecord;

enum class WaitKind : std::uint8_t { None, Frame, Seconds, FixedStep, Condition };

class Routine {
  public:
    struct promise_type {
        std::coroutine_handle<> continuation;  // the awaiting parent routine, if nested
        std::exception_ptr failure;
        bool done = false;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                h.promise().done = true;
                if (h.promise().continuation)
                    return h.promise().continuation;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { failure = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_)
                h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_)
            h_.destroy();
    }

    /// Awaiting a routine runs it as a nested routine of the awaiting one.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
        h_.promise().continuation = parent;
        return h_;
    }
    void await_resume() {
        if (h_ && h_.promise().failure)
            std::rethrow_exception(h_.promise().failure);
    }

    Handle Release() { return std::exchange(h_, {}); }
    bool Valid() const { return static_cast<bool>(h_); }

  private:
    Handle h_;
};

/// Identifies one started routine; empty when starting failed.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

namespace detail {
/// Called by the awaiters: records the wait of the routine being resumed. Throws when called
/// outside of a routine driven by the world.
void SetWait(std::coroutine_handle<> h, WaitKind kind, double seconds);
void SetWaitCondition(std::coroutine_handle<> h, std::function<bool()> cond);
}  // namespace detail

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::SetWait(h, WaitKind::Frame, 0); }
    void await_resume() const noexcept {}
};

struct NextFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::SetWait(h, WaitKind::FixedStep, 0); }
    void await_resume() const noexcept {}
};

struct WaitSeconds {
    explicit WaitSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::SetWait(h, WaitKind::Seconds, seconds); }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    explicit WaitUntil(std::function<bool()> c) : cond(std::move(c)) {}
    std::function<bool()> cond;
    bool await_ready() const { return cond(); }
    void await_suspend(std::coroutine_handle<> h) { detail::SetWaitCondition(h, std::move(cond)); }
    void await_resume() const noexcept {}
};

}  // namespace engine
