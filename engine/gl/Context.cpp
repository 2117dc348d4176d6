/*
 * Opens a windowless GL context through EGL, gives it a framebuffer to draw into and reads the
 * result back as a bitmap. Create stores each handle as soon as it exists, so Destroy, which Fail
 * also runs, can release a half-built context. The live id kept here tells whether the context
 * behind a GL object is still there. In the browser build the class is a stub whose Create fails
 * with a reason.
 */
#include "engine/gl/Context.h"

#if !defined(__EMSCRIPTEN__)
#include <epoxy/egl.h>
#endif
#include "engine/gl/Gl.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Input.h"

namespace engine::gl {
namespace {
std::uint64_t g_live = 0;
// Starts at 1 and only grows, so 0 can mean no context and an old id never matches a newer
// context.
std::uint64_t g_next = 1;
// Keeps its last value after the context is gone, so it means something only while g_live is not
// 0.
bool g_es = false;

#if !defined(__EMSCRIPTEN__)
const char* EglErrorName(EGLint e) {
    switch (e) {
        case EGL_NOT_INITIALIZED:
            return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS:
            return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC:
            return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE:
            return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG:
            return "EGL_BAD_CONFIG";
        case EGL_BAD_CONTEXT:
            return "EGL_BAD_CONTEXT";
        case EGL_BAD_DISPLAY:
            return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH:
            return "EGL_BAD_MATCH";
        default:
            return "EGL error";
    }
}
#endif
}  // namespace

std::uint64_t LiveContextId() {
    return g_live;
}
bool LiveContextIsEs() {
    return g_es;
}

namespace detail {
std::uint64_t ContextCreated(bool es) {
    g_live = g_next++;
    g_es = es;
    return g_live;
}
// Clears the live id only for its own holder: if context 1 is followed by context 2, destroying 1
// leaves 2 live.
void ContextDestroyed(std::uint64_t id) {
    if (g_live == id)
        g_live = 0;
}
}  // namespace detail

OffscreenContext::~OffscreenContext() {
    Destroy();
}

// Destroy leaves error_ alone, so the reason can still be read after the cleanup.
bool OffscreenContext::Fail(std::string why) {
    error_ = std::move(why);
    Destroy();
    return false;
}

#if defined(__EMSCRIPTEN__)
// The page's canvas is the only surface a browser offers; screenshots of the web build are taken
// by the browser itself.
bool OffscreenContext::Create(int, int, Api) {
    return Fail("no offscreen GL context in the browser build");
}
void OffscreenContext::MakeCurrent() {}
void OffscreenContext::Finish() {}
Bitmap OffscreenContext::ReadPixels() {
    return {};
}
bool OffscreenContext::WritePng(const std::string&) {
    return false;
}
void OffscreenContext::Destroy() {
    context_ = surface_ = display_ = nullptr;
}
#else
bool OffscreenContext::Create(int width, int height, Api api) {
    // Releases the context of an earlier Create, whose handles would be overwritten below.
    Destroy();
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return Fail(fmt::format("framebuffer size {}x{} is out of range", width, height));

    // Mesa's surfaceless platform needs neither a display server nor a device node; the device
    // platform and the default display are the fallbacks for other EGL vendors.
    EGLDisplay dpy = EGL_NO_DISPLAY;
    // Set when the fallback display is used. The context then needs a config with pbuffer support
    // and a small surface; on the surfaceless platform it is made current with no surface at all.
    bool pbuffer = false;
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) {
        pbuffer = true;
        dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor))
            return Fail("no EGL display can be opened (install libegl-mesa0 and libgl1-mesa-dri)");
    }
    display_ = dpy;

    struct Attempt {
        EGLenum api;
        EGLint renderable;
        bool es;
    };
    // Tried in order, so ES is reached only when desktop GL fails or the caller asked for EsOnly.
    const Attempt attempts[] = {{EGL_OPENGL_API, EGL_OPENGL_BIT, false},
                                {EGL_OPENGL_ES_API, EGL_OPENGL_ES3_BIT, true}};
    EGLContext ctx = EGL_NO_CONTEXT;
    EGLConfig config = nullptr;
    bool es = false;
    std::string why;
    for (const Attempt& a : attempts) {
        if (api == Api::EsOnly && !a.es)
            continue;
        if (!eglBindAPI(a.api))
            continue;
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                        pbuffer ? EGL_PBUFFER_BIT : 0,
                                        EGL_RENDERABLE_TYPE,
                                        a.renderable,
                                        EGL_RED_SIZE,
                                        8,
                                        EGL_GREEN_SIZE,
                                        8,
                                        EGL_BLUE_SIZE,
                                        8,
                                        EGL_NONE};
        EGLint count = 0;
        // Without a matching config the surfaceless path still tries a context with no config. The
        // pbuffer path cannot, because its surface is made from one, and moves on to the next API.
        if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1) {
            config = nullptr;
            if (pbuffer)
                continue;
        }
        const EGLint desktop[] = {EGL_CONTEXT_MAJOR_VERSION,
                                  3,
                                  EGL_CONTEXT_MINOR_VERSION,
                                  3,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                  EGL_NONE};
        const EGLint gles[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        ctx =
            eglCreateContext(dpy, config ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, a.es ? gles : desktop);
        if (ctx != EGL_NO_CONTEXT) {
            es = a.es;
            break;
        }
        // A later attempt overwrites this, so the message names the last context creation that
        // failed.
        why = EglErrorName(eglGetError());
    }
    if (ctx == EGL_NO_CONTEXT)
        return Fail("no OpenGL 3.3 core or OpenGL ES 3.0 context can be created (" + why + ")");
    context_ = ctx;

    EGLSurface surface = EGL_NO_SURFACE;
    if (pbuffer) {
        // One texel is enough: drawing goes to the framebuffer object made below, and this surface
        // only lets the context become current.
        const EGLint attribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(dpy, config, attribs);
        if (surface == EGL_NO_SURFACE)
            return Fail(std::string("no pbuffer surface (") + EglErrorName(eglGetError()) + ")");
        surface_ = surface;
    }
    // The error name is read while the argument is built, before Fail runs Destroy, whose own EGL
    // calls would replace the error code.
    if (!eglMakeCurrent(dpy, surface, surface, ctx))
        return Fail(std::string("the context cannot be made current (") + EglErrorName(eglGetError()) + ")");
    // Registered only once the context is current. Until then id_ is 0 and Destroy makes no GL
    // calls.
    id_ = detail::ContextCreated(es);

    width_ = width;
    height_ = height;
    GLuint fb = 0, rb[2] = {0, 0};
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    // Stored before the completeness check so that a failure there still deletes all three
    // objects.
    framebuffer_ = fb;
    colour_ = rb[0];
    depth_ = rb[1];
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return Fail(fmt::format("the {}x{} framebuffer is incomplete", width, height));
    // A context's viewport starts at the size of its first surface, here one pixel or none, so it
    // has to be set by hand.
    glViewport(0, 0, width, height);
    description_ = fmt::format("{} | {}", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                               reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    // Comes after the last step that can fail, so a failed Create leaves the screen size as it
    // was.
    Screen::SetSize(width, height);
    return true;
}

void OffscreenContext::MakeCurrent() {
    if (!context_)
        return;
    auto surface = static_cast<EGLSurface>(surface_ ? surface_ : EGL_NO_SURFACE);
    eglMakeCurrent(static_cast<EGLDisplay>(display_), surface, surface, static_cast<EGLContext>(context_));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void OffscreenContext::Finish() {
    if (context_)
        glFinish();
}

// Without a context the result is a 0x0 bitmap, which the PNG encoder refuses, so WritePng then
// returns false. Otherwise the context must be current; its framebuffer is bound here and stays
// bound.
Bitmap OffscreenContext::ReadPixels() {
    Bitmap img;
    if (!context_)
        return img;
    img.width = width_;
    img.height = height_;
    img.rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Rows are written without padding, matching the width * 4 stride used below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    // GL's rows start at the bottom.
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    // Swaps rows from the outside in: at height 5, row 0 trades with 4 and 1 with 3, while the
    // middle row 2 stays.
    for (int y = 0; y < height_ / 2; ++y)
        std::swap_ranges(img.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                         img.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         img.rgba.begin() + static_cast<std::ptrdiff_t>((height_ - 1 - y) * row));
    return img;
}

bool OffscreenContext::WritePng(const std::string& path) {
    return gl::WritePng(path, ReadPixels());
}

void OffscreenContext::Destroy() {
    auto dpy = static_cast<EGLDisplay>(display_);
    if (context_) {
        // Object names are plain numbers that belong to a context. Deleting them while another one
        // is live could remove that context's objects; when this one is not live, its objects go
        // with it.
        if (id_ && LiveContextId() == id_) {
            GLuint rb[2] = {colour_, depth_};
            if (framebuffer_)
                glDeleteFramebuffers(1, &framebuffer_);
            glDeleteRenderbuffers(2, rb);
        }
        // Unbinding comes first because EGL puts off destroying a context or surface that is still
        // current.
        eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(dpy, static_cast<EGLContext>(context_));
    }
    if (surface_)
        eglDestroySurface(dpy, static_cast<EGLSurface>(surface_));
    // The display stays initialised: Mesa shares it per process and a second Create reuses it.
    if (id_)
        detail::ContextDestroyed(id_);
    // Cleared handles make a second Destroy harmless, as when the destructor follows an explicit
    // call. The size and description keep their last values.
    id_ = 0;
    context_ = surface_ = display_ = nullptr;
    framebuffer_ = colour_ = depth_ = 0;
}

#endif

}  // namespace engine::gl
