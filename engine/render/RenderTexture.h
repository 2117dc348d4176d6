#pragma once
/// Render textures: the size and format of an image that a camera can draw into instead of the
/// screen, as plain data the renderer reads. An asset held by std::shared_ptr, like materials:
/// a scene field of type std::shared_ptr<RenderTexture> names one ("Minimap" reads
/// assets/renderTextures/Minimap.json) or holds one inline. File format (every key optional):
///     {"width": 256, "height": 256, "depth": 24}
///
/// This is the data side only: no camera draws into one yet, so changing the size costs nothing
/// and a renderer that starts using them allocates at the size it finds.
#include <memory>

#include "engine/core/Serialization.h"

namespace engine {

class RenderTexture {
  public:
    RenderTexture() = default;
    RenderTexture(int width, int height, int depth = 24) : width_(width), height_(height), depth_(depth) {}

    static std::shared_ptr<RenderTexture> FromJson(const Json& data, ReadContext& ctx);

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    /// Bits of the depth buffer: 0, 16 or 24.
    int GetDepth() const { return depth_; }
    /// Sizes below one pixel are held at one.
    void SetWidth(int w) { width_ = w < 1 ? 1 : w; }
    void SetHeight(int h) { height_ = h < 1 ? 1 : h; }

  private:
    int width_ = 256;
    int height_ = 256;
    int depth_ = 24;
};

}  // namespace engine
