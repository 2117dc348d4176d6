// The browser's windowed run: the page's frame callback ticks the world, paced by the display.
#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/gl/App.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/gl/Window.h"
#include "engine/platform/Haptics.h"

namespace engine::gl {

namespace {

struct WebLoop {
    World* world = nullptr;
    Window window;
    long long frames = 0, limit = 0;
    // Time spent inside World::Tick (the game's whole frame on the CPU: simulation and the
    // renderer's GL calls), for the page's frame-time figures.
    double tickMs = 0, lastTickMs = 0;
    long long measuredFrames = 0;
};
WebLoop& Loop() {
    static WebLoop loop;
    return loop;
}

void Frame(void*) {
    WebLoop& l = Loop();
    l.window.PumpEvents();
    const float dt = l.window.FrameDelta();
    const double start = emscripten_get_now();
    l.world->Tick(dt);
    l.lastTickMs = emscripten_get_now() - start;
    l.tickMs += l.lastTickMs;
    ++l.measuredFrames;
    ++l.frames;
    if (l.limit > 0 && l.frames >= l.limit) {
        emscripten_cancel_main_loop();
        l.world->GetSystem<SceneRenderer>().ReleaseGl();
        Audio::CloseDevice();
        Log::Infof("stopped after {} frames", l.frames);
    }
}

}  // namespace

int RunWindowed(World& world, const ViewOptions& options, std::string* why) {
    WebLoop& l = Loop();
    WindowSettings ws;
    ws.title = options.title;
    if (!l.window.Open(ws)) {
        if (why)
            *why = l.window.Error();
        // The page shows it: a browser without WebGL 2 has no other way to tell the player.
        Log::Errorf("no game view: {}", l.window.Error());
        EM_ASM(
            {
                if (typeof Module.swlShowError == 'function')
                    Module.swlShowError(UTF8ToString($0));
            },
            l.window.Error().c_str());
        return 1;
    }
    Log::Infof("canvas {}x{}: {}", l.window.DrawableWidth(), l.window.DrawableHeight(),
               l.window.Description());
    // Sound through Web Audio (silent where the browser has none), pulses through vibration.
    Audio::OpenDevice();
    Haptics::EnableDevices();
    world.GetSystem<SceneRenderer>();
    l.world = &world;
    l.limit = options.frames;
    l.window.FrameDelta();  // starts the clock
    EM_ASM({
        if (typeof Module.swlStarted == 'function')
            Module.swlStarted();
    });
    // Never returns: the caller's frame (and the world in it) stays alive while the browser calls
    // Frame once per display refresh.
    emscripten_set_main_loop_arg(Frame, nullptr, 0, 1);
    return 0;
}

}  // namespace engine::gl

// Figures for the page and its tests: frames run, and the mean and last time spent in a frame's
// tick since the last reset.
extern "C" {
EMSCRIPTEN_KEEPALIVE double swl_frames() {
    return static_cast<double>(engine::gl::Loop().frames);
}
EMSCRIPTEN_KEEPALIVE double swl_mean_tick_ms() {
    const auto& l = engine::gl::Loop();
    return l.measuredFrames > 0 ? l.tickMs / static_cast<double>(l.measuredFrames) : 0.0;
}
EMSCRIPTEN_KEEPALIVE double swl_last_tick_ms() {
    return engine::gl::Loop().lastTickMs;
}
EMSCRIPTEN_KEEPALIVE void swl_reset_tick_stats() {
    auto& l = engine::gl::Loop();
    l.tickMs = 0;
    l.measuredFrames = 0;
}
}
#endif
