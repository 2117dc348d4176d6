/*
 * Keeps the frame-rate target and the shadow quality in two independent atomics, so threads can
 * share them without a lock.
 */
#include "engine/platform/Application.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
std::atomic<int> g_fps{-1};
std::atomic<ShadowQuality> g_shadows{ShadowQuality::All};
}  // namespace

ShadowQuality QualitySettings::GetShadows() {
    return g_shadows.load();
}

void QualitySettings::SetShadows(ShadowQuality q) {
    g_shadows.store(q);
}

int Application::GetTargetFrameRate() {
    return g_fps.load();
}

void Application::SetTargetFrameRate(int fps) {
    g_fps.store(fps <= 0 ? -1 : std::min(fps, 1000));
}

double Application::TargetFrameTime() {
    // Loaded once, so the test and the division see the same value; 50 gives 0.02.
    const int fps = g_fps.load();
    return fps > 0 ? 1.0 / fps : 0.0;
}

}  // namespace engine
