#pragma once
/// The two ways the game is seen: in a window, and as a screenshot rendered offscreen.
///
/// How the executable uses them (the scene list and the first scene are loaded before, exactly
/// as for a headless run):
///
///     #include "engine/gl/App.h"
///     engine::gl::ViewOptions view;            // --width, --height, --frames, --screenshot
///     view.width = o.width; view.height = o.height; view.frames = o.frames;
///     if (!o.screenshot.empty()) {             // --screenshot PATH --frames N: no display needed
///         view.screenshot = o.screenshot;
///         return engine::gl::RunScreenshot(world, view);   // 0, or 1 with an error line
///     }
///     if (!o.headless) {
///         std::string why;
///         int rc = engine::gl::RunWindowed(world, view, &why);  // until Escape or the close button
///         if (rc != engine::gl::kNoDisplay) return rc;
///         engine::Log::Infof("no window ({}); running headless", why);
///     }
///     ... the headless loop, which never touches GL ...
///
/// - RunWindowed opens an SDL2 window with a GL 3.3 core context, feeds the mouse (left button =
///   the finger) and the keys to engine::Input, keeps engine::Screen at the drawable size when
///   the window is resized, and ticks the world with the real frame time (paced by vsync and by
///   Application::TargetFrameRate). It returns kNoDisplay, before touching the world, when
///   there is no display. Once the window is up it opens the audio device (Audio::OpenDevice;
///   without one the run is silent) and closes it on return. Screenshots stay silent.
/// - RunScreenshot makes an EGL context without any window system (Mesa's surfaceless platform;
///   llvmpipe where there is no GPU), sets engine::Screen to width x height, ticks N frames at
///   1/60 s (N = frames, at least 1) with the renderer drawing each, and writes the last as a PNG.
/// - Both add a SceneRenderer to the world and release its GL objects before their context goes.
#include <string>

#include "engine/core/World.h"

namespace engine::gl {

struct ViewOptions {
    int width = 1280;
    int height = 720;
    /// Frames to run; 0: until the window closes (windowed) or 1 (screenshot).
    long long frames = 0;
    /// PNG path for RunScreenshot.
    std::string screenshot;
    std::string title = "Swarmline";
};

/// RunWindowed's result when no window can be opened.
inline constexpr int kNoDisplay = -1;

/// Runs the world in a window until Escape, the close button or `frames` frames. 0 when the
/// window closed normally; kNoDisplay (reason in *why) when no window can be opened.
int RunWindowed(World& world, const ViewOptions& options, std::string* why = nullptr);

/// Renders the world offscreen for `frames` frames and writes the last one to options.screenshot.
/// 0 on success; 1 with an error line when no GL context can be made or the file cannot be
/// written.
int RunScreenshot(World& world, const ViewOptions& options);

}  // namespace engine::gl
