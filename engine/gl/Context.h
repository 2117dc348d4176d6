#pragma once
/// GL contexts: the offscreen one (EGL without any window system; Mesa's llvmpipe when there is
/// no GPU) and the bookkeeping that lets GL objects outlive or survive their context safely.
#include <cstdint>
#include <string>

#include "engine/gl/Bitmap.h"

namespace engine::gl {

/// Id of the context that is current and alive, 0 when none. GL objects remember the id they
/// were made under and are only deleted while it is still the live one (a renderer that outlives
/// its window just forgets its objects: the context took them along).
std::uint64_t LiveContextId();
/// Whether the live context speaks OpenGL ES (shaders take the "300 es" header then).
bool LiveContextIsEs();

namespace detail {
/// Called by the window and the offscreen context when theirs becomes current or goes away.
std::uint64_t ContextCreated(bool es);
void ContextDestroyed(std::uint64_t id);
}  // namespace detail

/// A GL 3.3 core context (or OpenGL ES 3.0 where desktop GL is not offered) with no window and a
/// framebuffer of its own, for screenshots, tests and benchmarks. Needs no display server.
class OffscreenContext {
  public:
    OffscreenContext() = default;
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    /// Which GL a context may be: desktop GL 3.3 core first, else ES 3.0; or ES 3.0 only, the GL of
    /// phones and browsers, whose shading language is stricter.
    enum class Api { Any, EsOnly };

    /// Creates the context and a width x height framebuffer, makes both current and sets
    /// engine::Screen to the size. False (reason in Error()) when no context can be made here.
    bool Create(int width, int height, Api api = Api::Any);
    bool IsOpen() const { return context_ != nullptr; }
    const std::string& Error() const { return error_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    /// GL_RENDERER and GL_VERSION of the context.
    const std::string& Description() const { return description_; }

    /// Makes the context current and binds its framebuffer (the renderer draws into whatever
    /// framebuffer is bound).
    void MakeCurrent();
    /// Waits for the GL to finish the frame (timings measure whole frames).
    void Finish();
    /// The framebuffer's pixels, top row first.
    Bitmap ReadPixels();
    /// ReadPixels written as a PNG file.
    bool WritePng(const std::string& path);
    void Destroy();

  private:
    bool Fail(std::string why);

    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
    std::uint64_t id_ = 0;
    std::string error_, description_;
};

}  // namespace engine::gl
