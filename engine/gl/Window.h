#pragma once
/// The window: on the desktop an SDL2 window with an OpenGL 3.3 core context (OpenGL ES 3.0 where the
/// desktop profile is not offered), its event pump, and the input source that turns the mouse
/// into the finger.
///
/// - The left mouse button is the primary pointer (touch screens work too: SDL turns touches
///   into left-button events). W, A, S, D, space and Escape are the keys.
/// - Escape and the window's close button ask to quit (ShouldClose()).
/// - Resizing updates engine::Screen to the drawable size in pixels (which differs from the
///   window size on high-density screens).
/// - In the browser (WindowWeb.cpp) it is the page's canvas with a WebGL 2 context: mouse and the
///   first finger on a touch screen are the pointer, keys as above, the drawing buffer follows the
///   canvas's size at the device's pixel ratio, and losing focus releases everything held.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Input.h"

struct SDL_Window;

namespace engine::gl {

struct WindowSettings {
    std::string title = "Swarmline";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    /// Waits for the display's refresh when presenting.
    bool vsync = true;
};

/// The pointer and keys as the window's events left them; the world samples it once a frame.
class WindowInput : public InputSource {
  public:
    void Sample(long long frame, InputFrame& state) override;

    // Fed by Window::PumpEvents (also usable by tests that script events).
    void PointerDown(Vector2 pixels);
    void PointerUp(Vector2 pixels);
    void PointerMove(Vector2 pixels);
    void SetKey(Key key, bool down);
    /// Focus lost: everything held is released, so the crowd does not steer on by itself.
    void ReleaseAll();

  private:
    InputFrame state_;
};

class Window {
  public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Opens the window and its GL context, makes the context current, sets engine::Screen and
    /// installs the window's input source (Input::SetSource). False (reason in Error()) when
    /// there is no display or no suitable GL: the caller runs headless then.
    bool Open(const WindowSettings& settings = {});
    bool IsOpen() const { return context_ != nullptr; }
    const std::string& Error() const { return error_; }

    /// Handles every pending event. Call once per frame before World::Tick.
    void PumpEvents();
    /// Escape was pressed or the window was closed.
    bool ShouldClose() const { return shouldClose_; }
    void RequestClose() { shouldClose_ = true; }
    /// Shows the frame drawn since the last call.
    void Present();
    /// Seconds since the previous call (the first call gives 1/60), clamped to 0.1 s so that a
    /// stall (a dragged window, a breakpoint) does not make the game jump.
    float FrameDelta();
    /// Closes the window; the input source is removed, the GL context goes away.
    void Close();

    int DrawableWidth() const { return drawableWidth_; }
    int DrawableHeight() const { return drawableHeight_; }
    const std::shared_ptr<WindowInput>& GetInput() const { return input_; }
    /// GL_RENDERER and GL_VERSION of the context.
    const std::string& Description() const { return description_; }

  private:
    void UpdateDrawableSize();
    Vector2 ToPixels(int x, int y) const;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::uint64_t contextId_ = 0;
    bool sdlStarted_ = false;
    bool shouldClose_ = false;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    std::uint64_t lastCounter_ = 0;
    std::shared_ptr<WindowInput> input_;
    std::string error_, description_;
};

}  // namespace engine::gl
