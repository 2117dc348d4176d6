// The browser's window: the page's canvas with a WebGL 2 context, and its mouse, touch, key, focus
// and size events turned into the same input the desktop window gives (see Window.h).
#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/gl/Context.h"
#include "engine/gl/Gl.h"
#include "engine/gl/Window.h"

namespace engine::gl {

namespace {

constexpr const char* kCanvas = "#canvas";

// The page's own script keeps the canvas at the size of the window; the drawing buffer follows it
// at the device's pixel ratio so that a phone's screen is drawn at its full resolution.
struct CanvasGeometry {
    double left = 0, top = 0, cssWidth = 1, cssHeight = 1;
};

CanvasGeometry ReadGeometry() {
    CanvasGeometry g;
    g.left = EM_ASM_DOUBLE(
        {
            const c = document.querySelector(UTF8ToString($0));
            return c ? c.getBoundingClientRect().left : 0;
        },
        kCanvas);
    g.top = EM_ASM_DOUBLE(
        {
            const c = document.querySelector(UTF8ToString($0));
            return c ? c.getBoundingClientRect().top : 0;
        },
        kCanvas);
    emscripten_get_element_css_size(kCanvas, &g.cssWidth, &g.cssHeight);
    g.cssWidth = std::max(1.0, g.cssWidth);
    g.cssHeight = std::max(1.0, g.cssHeight);
    return g;
}

struct WebState {
    Window* window = nullptr;
    CanvasGeometry geometry;
    // The finger that steers: the first touch down, followed until it lifts; others are ignored.
    long touchId = -1;
    bool closeAsked = false;
    bool resized = false;
};
WebState& S() {
    static WebState s;
    return s;
}

bool KeyOf(const char* code, Key& k) {
    static const struct {
        const char* code;
        Key key;
    } map[] = {{"KeyW", Key::W}, {"KeyA", Key::A},      {"KeyS", Key::S},
               {"KeyD", Key::D}, {"Space", Key::Space}, {"Escape", Key::Escape}};
    for (const auto& m : map)
        if (std::strcmp(code, m.code) == 0) {
            k = m.key;
            return true;
        }
    return false;
}

}  // namespace

Window::Window() : input_(std::make_shared<WindowInput>()) {}

Window::~Window() {
    Close();
}

Vector2 Window::ToPixels(int x, int y) const {
    // Events come in CSS pixels from the page's corner with y down; the game wants drawing-buffer
    // pixels with y up.
    const CanvasGeometry& g = S().geometry;
    const double sx = drawableWidth_ / g.cssWidth, sy = drawableHeight_ / g.cssHeight;
    return {static_cast<float>((x - g.left) * sx), static_cast<float>(drawableHeight_ - (y - g.top) * sy)};
}

void Window::UpdateDrawableSize() {
    WebState& st = S();
    st.geometry = ReadGeometry();
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 0.5, 4.0);
    const int w = std::max(1, static_cast<int>(st.geometry.cssWidth * ratio + 0.5));
    const int h = std::max(1, static_cast<int>(st.geometry.cssHeight * ratio + 0.5));
    int cw = 0, ch = 0;
    emscripten_get_canvas_element_size(kCanvas, &cw, &ch);
    if (cw != w || ch != h)
        emscripten_set_canvas_element_size(kCanvas, w, h);
    drawableWidth_ = w;
    drawableHeight_ = h;
    Screen::SetSize(w, h);
}

bool Window::Open(const WindowSettings&) {
    Close();
    shouldClose_ = false;
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.depth = EM_TRUE;
    attrs.stencil = EM_TRUE;
    attrs.antialias = EM_TRUE;
    attrs.alpha = EM_FALSE;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(kCanvas, &attrs);
    if (ctx <= 0) {
        error_ = fmt::format("this browser offers no WebGL 2 on the page's canvas (error {})", ctx);
        return false;
    }
    emscripten_webgl_make_context_current(ctx);
    context_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(ctx));
    contextId_ = detail::ContextCreated(true);
    description_ = fmt::format("{} | {}", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                               reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    S().window = this;
    UpdateDrawableSize();
    Input::SetSource(input_);
    lastCounter_ = 0;

    // Pressing starts on the canvas; moving and releasing are heard on the whole page so that a
    // drag that leaves the canvas still ends.
    auto mouse = [](int type, const EmscriptenMouseEvent* e, void*) -> EM_BOOL {
        Window* w = S().window;
        if (!w || e->button != 0)
            return type == EMSCRIPTEN_EVENT_MOUSEMOVE ? EM_FALSE : EM_TRUE;
        const Vector2 p = w->ToPixels(e->clientX, e->clientY);
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN)
            w->input_->PointerDown(p);
        else if (type == EMSCRIPTEN_EVENT_MOUSEUP)
            w->input_->PointerUp(p);
        else
            w->input_->PointerMove(p);
        return type == EMSCRIPTEN_EVENT_MOUSEMOVE ? EM_FALSE : EM_TRUE;
    };
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, mouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, mouse);

    // A finger is the pointer exactly as the mouse is. Handling the touches stops the browser from
    // scrolling, zooming and sending its own emulated mouse events for them.
    auto touch = [](int type, const EmscriptenTouchEvent* e, void*) -> EM_BOOL {
        Window* w = S().window;
        if (!w)
            return EM_TRUE;
        WebState& st = S();
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged)
                continue;
            const Vector2 p = w->ToPixels(t.clientX, t.clientY);
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                if (st.touchId < 0) {
                    st.touchId = t.identifier;
                    w->input_->PointerDown(p);
                }
            } else if (t.identifier == st.touchId) {
                if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                    w->input_->PointerMove(p);
                } else {
                    w->input_->PointerUp(p);
                    st.touchId = -1;
                }
            }
        }
        return EM_TRUE;
    };
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, touch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, touch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, touch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, touch);

    auto key = [](int type, const EmscriptenKeyboardEvent* e, void*) -> EM_BOOL {
        Window* w = S().window;
        Key k;
        if (!w || !KeyOf(e->code, k))
            return EM_FALSE;
        w->input_->SetKey(k, type == EMSCRIPTEN_EVENT_KEYDOWN);
        return EM_TRUE;
    };
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, key);

    // Losing focus or hiding the page lets go of everything held, so the crowd does not steer on.
    auto blur = [](int, const EmscriptenFocusEvent*, void*) -> EM_BOOL {
        if (Window* w = S().window) {
            w->input_->ReleaseAll();
            S().touchId = -1;
        }
        return EM_FALSE;
    };
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, blur);
    auto hidden = [](int, const EmscriptenVisibilityChangeEvent* e, void*) -> EM_BOOL {
        if (Window* w = S().window; w && e->hidden) {
            w->input_->ReleaseAll();
            S().touchId = -1;
        }
        return EM_FALSE;
    };
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, hidden);

    auto resize = [](int, const EmscriptenUiEvent*, void*) -> EM_BOOL {
        S().resized = true;
        return EM_FALSE;
    };
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, resize);

    auto lost = [](int, const void*, void*) -> EM_BOOL {
        Log::Error("the browser took the WebGL context away; reload the page to play on");
        EM_ASM({
            if (typeof Module.swlShowError == 'function')
                Module.swlShowError('The graphics context was lost. Reload the page to play on.');
        });
        return EM_TRUE;
    };
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_TRUE, lost);
    return true;
}

void Window::PumpEvents() {
    // The browser delivers events between frames through the callbacks above; a resize is applied
    // here so that a frame never sees half of it.
    WebState& st = S();
    if (st.resized) {
        st.resized = false;
        UpdateDrawableSize();
    } else {
        // Rotating a phone or a page zoom can change the CSS size without a resize event.
        double w = 0, h = 0;
        emscripten_get_element_css_size(kCanvas, &w, &h);
        if (std::abs(w - st.geometry.cssWidth) > 0.5 || std::abs(h - st.geometry.cssHeight) > 0.5)
            UpdateDrawableSize();
    }
}

void Window::Present() {
    // The browser shows the canvas when the frame callback returns.
}

float Window::FrameDelta() {
    const double nowMs = emscripten_get_now();
    const auto now = static_cast<std::uint64_t>(nowMs * 1000.0);  // microseconds
    float dt = 1.0f / 60.0f;
    if (lastCounter_ != 0)
        dt = static_cast<float>(static_cast<double>(now - lastCounter_) / 1e6);
    lastCounter_ = now;
    return std::clamp(dt, 1e-4f, 0.1f);
}

void Window::Close() {
    if (Input::Source() == input_.get())
        Input::SetSource(nullptr);
    if (S().window == this) {
        emscripten_html5_remove_all_event_listeners();
        S().window = nullptr;
    }
    if (contextId_)
        detail::ContextDestroyed(contextId_);
    contextId_ = 0;
    window_ = nullptr;  // the desktop's window handle; the page's canvas stays
    sdlStarted_ = false;
    if (context_)
        emscripten_webgl_destroy_context(
            static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<std::intptr_t>(context_)));
    context_ = nullptr;
}

}  // namespace engine::gl
#endif
