#pragma once
// Collecting the ray-cast bodies of one view: their parts' rectangles for the view and the shadow
// map and the small bodies' ground shadows, on a few threads when there is a crowd.
#include <cstddef>
#include <vector>

#include "engine/gl/RendererImpl.h"

namespace engine {
class Renderer;
}

namespace engine::gl {

/// A big crowd's renderers, their objects, parts and bones lie scattered over the heap, and the
/// loop over them reads each through the one before: a renderer, then its part list, then each
/// part's bone. Asking for each a few renderers ahead, one level a step nearer than the one it is
/// read through, overlaps the misses of several bodies instead of taking them one after another.
/// A prefetch reads nothing, so one of memory freed meanwhile is harmless.
void PrefetchAhead(const std::vector<engine::Renderer*>& renderers, std::size_t i);

/// Collects every body of `im.bodyJobs` into the frame's body lists, shadow lists and ground
/// shadows, adds their counts to `stats` and grows `casters` (the shadow map's cover) by theirs.
/// A body the ray cast cannot draw is left marked `meshes` for the caller.
void CollectBodies(SceneRenderer::Impl& im, int collectThreads, const View& v, const ShadowView& sv, int w,
                   int h, RenderStats& stats, Vector4& casters);

}  // namespace engine::gl
