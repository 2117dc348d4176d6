#pragma once
/// The GL renderer of the world: an engine system whose OnRender draws the current world into
/// the framebuffer that is bound (the window's or the offscreen context's), at engine::Screen's
/// size.
///
/// What it draws, for each enabled camera in ascending depth (the main camera when it is the
/// only one), with the camera's pose, projection, clear flags and culling mask:
///  1. the shadow map of the directional light (opaque and cutout casters near the camera);
///  2. the clear colour (or the sky, when something must be drawn over it: see 3);
///  3. opaque then cutout renderers (MeshRenderer, SpriteRenderer), batched by mesh, level of
///     detail and blend state, one instanced draw per batch; BodyRenderers ray cast part by part
///     at the start of the opaque queue (near ones, then distant ones near to far), so that the
///     track behind a crowd skips the pixels it covers; then the sky where nothing was drawn;
///  4. fade and transparent renderers, back to front;
///  5. particles;
///  6. world-space canvases (labels floating over gates and units);
/// and then, over all cameras, the screen-space canvases in ascending sorting order.
///
/// GL objects are made on the first OnRender, with the context current. Call ReleaseGl() before
/// the context goes away; a renderer that outlives its context simply forgets its objects.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/gl/Font.h"

namespace engine::gl {

struct RenderSettings {
    /// Shadow map size in texels; 0 turns shadows off. QualitySettings::SetShadows (the first
    /// scene sets it) turns them off (Disable) or chooses hard or soft edges.
    int shadowMapSize = 2048;
    /// Casters and receivers farther than this from the camera get no shadow (world units).
    float shadowDistance = 60.0f;
    float shadowStrength = 0.75f;
    /// The directional light, used while the scene has no light of its own: the direction its
    /// rays travel, and its colour and intensity.
    Vector3 lightDirection = glm::normalize(Vector3(0.35f, -0.8f, 0.45f));
    Color lightColor{1.0f, 0.96f, 0.88f, 1.0f};
    float lightIntensity = 0.85f;
    Color ambientSky{0.55f, 0.6f, 0.7f, 1};
    Color ambientGround{0.3f, 0.28f, 0.26f, 1};
    /// Sky colours for cameras that clear to the sky.
    Color skyTop{0.32f, 0.55f, 0.9f, 1}, skyHorizon{0.78f, 0.87f, 0.97f, 1}, skyGround{0.45f, 0.47f, 0.5f, 1};
    std::string fontPath = kDefaultFontPath;
    /// Threads besides the render thread that collect a crowd's bodies (at most; never more than
    /// the machine has processors but one). 0 collects on the render thread alone.
    int collectThreads = 5;
};

/// Counters of the last frame (benchmarks, tests).
struct RenderStats {
    int drawCalls = 0;
    int batches = 0;
    long long instances = 0;
    long long shadowInstances = 0;
    long long triangles = 0;
    /// Bodies drawn as one ray-cast rectangle each (in the view).
    int bodies = 0;
    /// Pixels covered by their rectangles (what the ray cast pays for).
    long long bodyPixels = 0;
    int particles = 0;
    int glyphs = 0;
    int canvases = 0;
    /// Wall time this thread spent collecting and uploading the frame's draws, in milliseconds (the
    /// GL calls that draw them apart).
    double collectMs = 0;
};

class SceneRenderer : public EngineSystem {
  public:
    SceneRenderer();
    ~SceneRenderer() override;

    void OnRender() override;
    /// Renders after every other system has drawn its data.
    int Order() const override { return 1000; }

    RenderSettings& Settings() { return settings_; }
    const RenderStats& LastFrame() const { return stats_; }
    /// The font of labels and UI (loaded on first use; not GL).
    const FontAtlas& Font();

    /// Frees the GL objects while their context is still current.
    void ReleaseGl();

    /// Draws n instanced unit cubes with the flat unlit program and nothing else, into the bound
    /// framebuffer: the bare baseline the benchmark compares the scene with. Without the clear
    /// they go over (and are depth-tested against) the frame already drawn there.
    void DrawBaselineCubes(const Matrix4& viewProjection, const Matrix4* models, int count,
                           bool clear = true);

    struct Impl;

  private:
    RenderSettings settings_;
    RenderStats stats_;
    std::unique_ptr<Impl> impl_;
    FontAtlas font_;
    bool fontTried_ = false;
};

}  // namespace engine::gl
