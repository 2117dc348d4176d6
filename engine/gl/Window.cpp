/*
 * Gathers SDL events into a small input state and manages the desktop window with its OpenGL
 * context. Events flow from PumpEvents through ToPixels into WindowInput, which holds them until
 * Sample is called on the source that Open installed. Open first closes whatever was open, and its
 * failures after SDL has started go back through Close, so nothing stays half built. The drawable
 * size links the parts, since it scales pointer positions and is passed on to Screen.
 */
#include "engine/gl/Window.h"

#if !defined(__EMSCRIPTEN__)
#include <SDL2/SDL.h>
#endif
#include "engine/gl/Gl.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/gl/Context.h"

namespace engine::gl {

// The two edge flags are cleared once copied, so a press or release shows up in a single sample,
// while held state, position and keys carry over. A click that starts and ends between two samples
// arrives with both flags set and pointerHeld false.
void WindowInput::Sample(long long, InputFrame& s) {
    s = state_;
    state_.pointerPressedSinceLast = false;
    state_.pointerReleasedSinceLast = false;
}

void WindowInput::PointerDown(Vector2 p) {
    state_.pointerHeld = true;
    state_.pointerPressedSinceLast = true;
    state_.pointerPosition = p;
}

void WindowInput::PointerUp(Vector2 p) {
    // A button-up counts only if the pointer was held; when ReleaseAll has already reported the
    // release, the late button-up adds no second one.
    if (state_.pointerHeld)
        state_.pointerReleasedSinceLast = true;
    state_.pointerHeld = false;
    state_.pointerPosition = p;
}

void WindowInput::PointerMove(Vector2 p) {
    state_.pointerPosition = p;
}

void WindowInput::SetKey(Key key, bool down) {
    state_.keys[static_cast<int>(key)] = down;
}

void WindowInput::ReleaseAll() {
    if (state_.pointerHeld)
        state_.pointerReleasedSinceLast = true;
    state_.pointerHeld = false;
    for (bool& k : state_.keys)
        k = false;
}

// The browser's window is in WindowWeb.cpp; the input state above is shared by both.
#if !defined(__EMSCRIPTEN__)
Window::Window() : input_(std::make_shared<WindowInput>()) {}

Window::~Window() {
    Close();
}

bool Window::Open(const WindowSettings& s) {
    Close();
    shouldClose_ = false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = fmt::format("no display: {}", SDL_GetError());
        return false;
    }
    // SDL counts subsystem starts, so this flag records that Close owes one matching quit.
    sdlStarted_ = true;
    // SDL falls back to drivers that show nothing (offscreen, dummy) where there is no display;
    // that is no window for a player, so it counts as no display unless asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const std::string name = driver ? driver : "";
    if ((name == "offscreen" || name == "dummy" || name == "evdev") && !(asked && name == asked)) {
        error_ = "no display (only SDL's '" + name + "' video driver is available)";
        Close();
        return false;
    }

    struct Profile {
        int mask, major, minor;
        bool es;
    };
    const Profile profiles[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false},
                                {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}};
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (s.resizable ? SDL_WINDOW_RESIZABLE : 0);
    bool es = false;
    // SDL uses these attributes when it creates the window, so each profile gets a fresh window
    // and a reset attribute set. A failed context moves on to the next profile; a failed window
    // ends the search.
    for (const Profile& p : profiles) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, p.mask);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, p.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, p.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(1, s.width), std::max(1, s.height), flags);
        if (!window_)
            break;
        context_ = SDL_GL_CreateContext(window_);
        if (context_) {
            es = p.es;
            break;
        }
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!window_ || !context_) {
        // The text is built before Close, whose SDL calls could replace the error.
        error_ = fmt::format("no window with an OpenGL 3.3 or OpenGL ES 3.0 context: {}", SDL_GetError());
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    contextId_ = detail::ContextCreated(es);
    // An interval of -1 asks for adaptive sync, which not every driver offers; on refusal plain
    // vsync is requested.
    if (s.vsync && SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(1);
    description_ = fmt::format("{} | {}", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                               reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    UpdateDrawableSize();
    Input::SetSource(input_);
    // Zero marks that there is no earlier frame, so time spent closed is not counted as one.
    lastCounter_ = 0;
    return true;
}

void Window::UpdateDrawableSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // At least 1, so a window reporting zero size does not give Screen an empty area.
    drawableWidth_ = std::max(1, w);
    drawableHeight_ = std::max(1, h);
    Screen::SetSize(drawableWidth_, drawableHeight_);
}

Vector2 Window::ToPixels(int x, int y) const {
    // Events come in window points with y down; the game wants drawable pixels with y up.
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    float sx = static_cast<float>(drawableWidth_) / static_cast<float>(std::max(1, ww));
    float sy = static_cast<float>(drawableHeight_) / static_cast<float>(std::max(1, wh));
    // With a 1280x720 window and a 2560x1440 drawable both scales are 2, so the point (100, 50)
    // becomes (200, 1340).
    return {static_cast<float>(x) * sx, static_cast<float>(drawableHeight_) - static_cast<float>(y) * sy};
}

void Window::PumpEvents() {
    if (!window_)
        return;
    // Scancodes name physical positions, so W, A, S and D keep their place on other keyboard
    // layouts. For unmapped keys k stays unset and must not be read.
    auto keyOf = [](SDL_Scancode sc, Key& k) {
        switch (sc) {
            case SDL_SCANCODE_W:
                k = Key::W;
                return true;
            case SDL_SCANCODE_A:
                k = Key::A;
                return true;
            case SDL_SCANCODE_S:
                k = Key::S;
                return true;
            case SDL_SCANCODE_D:
                k = Key::D;
                return true;
            case SDL_SCANCODE_SPACE:
                k = Key::Space;
                return true;
            case SDL_SCANCODE_ESCAPE:
                k = Key::Escape;
                return true;
            default:
                return false;
        }
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                shouldClose_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESIZED)
                    UpdateDrawableSize();
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    input_->ReleaseAll();
                else if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                    shouldClose_ = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT)
                    input_->PointerDown(ToPixels(e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT)
                    input_->PointerUp(ToPixels(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                input_->PointerMove(ToPixels(e.motion.x, e.motion.y));
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                Key k;
                if (!keyOf(e.key.keysym.scancode, k))
                    break;
                input_->SetKey(k, e.type == SDL_KEYDOWN);
                if (k == Key::Escape && e.type == SDL_KEYDOWN)
                    shouldClose_ = true;
                break;
            }
            default:
                break;
        }
    }
}

void Window::Present() {
    if (window_)
        SDL_GL_SwapWindow(window_);
}

float Window::FrameDelta() {
    const std::uint64_t now = SDL_GetPerformanceCounter();
    float dt = 1.0f / 60.0f;
    if (lastCounter_ != 0)
        dt = static_cast<float>(static_cast<double>(now - lastCounter_) /
                                static_cast<double>(SDL_GetPerformanceFrequency()));
    lastCounter_ = now;
    // The lower bound keeps the result above zero even when two calls read the same counter value.
    return std::clamp(dt, 1e-4f, 0.1f);
}

// Repeated calls do nothing more, since each handle is cleared after its release. The order
// matters: ContextDestroyed is told while the context still exists, the context goes before its
// window, and the video subsystem stops last.
void Window::Close() {
    // Another source may have been installed since; only this window's own is removed.
    if (Input::Source() == input_.get())
        Input::SetSource(nullptr);
    if (contextId_)
        detail::ContextDestroyed(contextId_);
    contextId_ = 0;
    if (context_)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    if (window_)
        SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdlStarted_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdlStarted_ = false;
}

#endif

}  // namespace engine::gl
