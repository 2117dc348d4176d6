/*
 * Writes a sprite's alpha straight into its colour, and tests a renderer's world bounds against
 * the planes of a camera's frustum.
 */
#include "game/utils/RendererExtensionMethods.h"

void RendererExtensionMethods::SetAlpha(engine::SpriteRenderer& spriteRenderer, float alpha) {
    spriteRenderer.color.a = alpha;
}

bool RendererExtensionMethods::IsVisibleFrom(const engine::Renderer& renderer, const engine::Camera& camera) {
    const engine::Bounds bounds = renderer.GetBounds();
    return engine::Camera::TestPlanesAABB(camera.FrustumPlanes(), bounds.min, bounds.max);
}
