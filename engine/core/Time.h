#pragma once
/// Clock values of the current frame. During physics steps deltaTime is the fixed step.
#include <cstdint>

namespace engine {

struct TimeState {
    double time = 0;          ///< game seconds since start, scaled
    float deltaTime = 0;      ///< seconds of this frame (the fixed step during physics steps)
    double unscaledTime = 0;  ///< real seconds since start
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0;  ///< time of the latest physics step
    float timeScale = 1;
    float maximumDeltaTime = 1.0f / 3.0f;  ///< longer frames are clamped, so physics cannot spiral
    std::int64_t frameCount = 0;
    std::int64_t fixedStepCount = 0;
    bool inFixedStep = false;
};

/// Read access from anywhere on the main thread.
class Time {
  public:
    static const TimeState& State();
    static float DeltaTime() { return State().deltaTime; }
    static double GameTime() { return State().time; }
    static float FixedDeltaTime() { return State().fixedDeltaTime; }
    static double UnscaledTime() { return State().unscaledTime; }
    static float UnscaledDeltaTime() { return State().unscaledDeltaTime; }
    static std::int64_t FrameCount() { return State().frameCount; }
    static float TimeScale() { return State().timeScale; }
};

}  // namespace engine
