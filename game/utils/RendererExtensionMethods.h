#pragma once
// Operations on renderers (see ExtensionMethods.h for how the groups are written).
#include "engine/cameras/Camera.h"
#include "engine/render/MeshRenderer.h"

class RendererExtensionMethods {
  public:
    RendererExtensionMethods() = delete;
    /// The sprite colour keeps r, g, b and takes alpha as given (not clamped).
    static void SetAlpha(engine::SpriteRenderer& spriteRenderer, float alpha);
    /// True when the renderer's world bounding box intersects or lies inside the camera's view
    /// frustum.
    static bool IsVisibleFrom(const engine::Renderer& renderer, const engine::Camera& camera);
};
