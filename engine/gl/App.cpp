#include "engine/gl/App.h"

#if !defined(__EMSCRIPTEN__)
#include <SDL2/SDL.h>
#endif

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/gl/Context.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/gl/Window.h"
#include "engine/platform/Application.h"
#include "engine/platform/Haptics.h"

namespace engine::gl {

// The browser's loop is in AppWeb.cpp: it cannot block, the browser calls it once a frame.
#if !defined(__EMSCRIPTEN__)
int RunWindowed(World& world, const ViewOptions& options, std::string* why) {
    Window window;
    WindowSettings ws;
    ws.title = options.title;
    ws.width = options.width;
    ws.height = options.height;
    if (!window.Open(ws)) {
        if (why)
            *why = window.Error();
        return kNoDisplay;
    }
    Log::Infof("window {}x{}: {}", window.DrawableWidth(), window.DrawableHeight(), window.Description());
    // Only a windowed run is heard; without a device the game plays on silently.
    Audio::OpenDevice();
    // A controller's rumble stands in for a phone's haptic pulse on a desktop.
    Haptics::EnableDevices();
    auto& renderer = world.GetSystem<SceneRenderer>();
    window.FrameDelta();  // starts the clock
    for (long long frame = 0; options.frames <= 0 || frame < options.frames; ++frame) {
        const std::uint64_t start = SDL_GetPerformanceCounter();
        window.PumpEvents();
        if (window.ShouldClose())
            break;
        world.Tick(window.FrameDelta());
        window.Present();
        // A frame rate target caps the loop where vsync does not (or runs faster than wanted).
        const double target = Application::TargetFrameTime();
        if (target > 0) {
            const double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) /
                                 static_cast<double>(SDL_GetPerformanceFrequency());
            if (spent < target)
                SDL_Delay(static_cast<Uint32>((target - spent) * 1000.0));
        }
    }
    renderer.ReleaseGl();
    Haptics::DisableDevices();
    Audio::CloseDevice();
    return 0;
}
#endif

int RunScreenshot(World& world, const ViewOptions& options) {
    if (options.screenshot.empty()) {
        Log::Error("--screenshot needs a file path");
        return 1;
    }
    OffscreenContext context;
    if (!context.Create(options.width, options.height)) {
        Log::Errorf("no offscreen GL context for the screenshot: {}", context.Error());
        return 1;
    }
    Log::Infof("offscreen {}x{}: {}", options.width, options.height, context.Description());
    auto& renderer = world.GetSystem<SceneRenderer>();
    const long long frames = std::max<long long>(1, options.frames);
    for (long long i = 0; i < frames; ++i) {
        context.MakeCurrent();
        world.Tick(1.0f / 60.0f);
    }
    const bool ok = context.WritePng(options.screenshot);
    renderer.ReleaseGl();
    if (!ok)
        return 1;
    Log::Infof("screenshot of frame {} written to {}", frames, options.screenshot);
    return 0;
}

}  // namespace engine::gl
