#pragma once
// GL-side state of SceneRenderer, shared by its translation units (3D passes, UI, particles).
#include "engine/gl/Gl.h"

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/LanePool.h"
#include "engine/core/Math.h"
#include "engine/gl/Primitives.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/gl/Shader.h"

namespace engine {
class BodyRenderer;
class Camera;
class Material;
class Transform;
}  // namespace engine

namespace engine::gl {

/// One instance of a lit batch, as the vertex stream reads it.
struct Instance {
    Matrix4 model;
    Vector4 color;
    Vector4 params;  // x receives shadows, y glossiness, z emission, w flags (1 premultiplied, 2 unlit)
};
static_assert(sizeof(Instance) == 96, "instance layout is read by the shaders");

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
};

/// The blend and depth set-up of a batch.
struct DrawState {
    GLenum src = GL_ONE, dst = GL_ZERO;
    bool zWrite = true;
    bool blend = false;
    float cutoff = -1;
    GLuint texture = 0;
    int queue = 2000;
    bool operator==(const DrawState& o) const {
        return src == o.src && dst == o.dst && zWrite == o.zWrite && blend == o.blend && cutoff == o.cutoff &&
               texture == o.texture && queue == o.queue;
    }
};

struct Batch {
    int mesh = 0;   // index into meshes: type * (kMaxDetail + 1) + detail
    int state = 0;  // index into the frame's states
    std::vector<Instance> instances;
    std::size_t offset = 0;  // first instance in the uploaded stream
};

struct TransparentItem {
    int mesh = 0, state = 0;
    float distance = 0;
    Instance instance;
};

/// A vertex of UI and text geometry.
struct UiVertex {
    Vector3 position;
    Vector2 uv;
    std::uint32_t color;  // RGBA8
};

/// A run of UI triangles with one texture.
struct UiRun {
    GLuint texture = 0;
    bool coverage = true;              // the texture is the font atlas (red = coverage)
    std::size_t first = 0, count = 0;  // indices
};

/// A batch of UI geometry drawn with one matrix (a canvas).
struct UiBatch {
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<UiRun> runs;
    void Clear() {
        vertices.clear();
        indices.clear();
        runs.clear();
    }
    /// Starts a run for this texture unless the last one already uses it.
    void Use(GLuint texture, bool coverage);
    /// A quad from four corners (counter-clockwise from bottom left) and their atlas coordinates.
    void Quad(const Vector3 (&p)[4], const Vector2 (&uv)[4], std::uint32_t color);
    void Polygon(const std::vector<Vector3>& p, const std::vector<Vector2>& uv, std::uint32_t color);
    /// One vertex of the current run; returns its index for Triangle.
    std::uint32_t Vertex(const Vector3& p, const Vector2& uv, std::uint32_t color);
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
};

std::uint32_t PackColor(const Color& c);
/// A texture of a font atlas's coverage, with mipmaps (small labels stay smooth).
GLuint UploadFontTexture(const FontAtlas& font);

/// One body part drawn as a ray-cast rectangle: its rectangle in normalised device coordinates
/// (x0, y0, x1, y1) and the depth of its nearest corner there (a distant part's rectangle is drawn
/// at that depth), the three rows of its world-to-local matrix, the body's colour and parameters
/// as Instance, and for a distant part the point of it that faces the sun, where one look-up in
/// the shadow map serves the whole part.
struct BodyInstance {
    Vector4 rect;
    Vector4 row0, row1, row2;
    Vector4 color;
    Vector4 params;
    float depth;
    Vector3 sun;
};

/// A corner of a part's rectangle as the body programs read it. Parts go to the GL as plain
/// triangles, four corners each, rather than as instances: a software rasteriser's vertex stage
/// pays for every instance it sets up, and a crowd has thousands of small parts.
struct BodyVertex {
    Vector2 ndc;
    Vector4 row0, row1, row2;
    Vector4 color;
    Vector4 params;
    float depth;
    Vector3 sun;
};
static_assert(sizeof(BodyVertex) == 104, "vertex layout is read by the shaders");

/// Shapes the body programs cast, one program each: capsule, sphere, box, cylinder.
inline constexpr int kBodyShapes = 4;
/// The lit body programs: the shapes of near bodies, which write each pixel's depth, and then the
/// shapes of distant ones, drawn at their part's nearest depth (so that the depth test can reject
/// their hidden pixels before they are shaded), lit without the highlight and shadowed part by
/// part.
inline constexpr int kBodyLitPrograms = 2 * kBodyShapes;
/// The programs that look up the shadow map are built twice: with the look-ups, and (the second)
/// with NO_SHADOW_MAP, for a view that cast nothing into the map and so finds nothing there.
inline constexpr int kMapVariants = 2;

/// A corner of a distant body's shadow on the ground (see the blob program): its place, its place
/// in the frame where the shadow's ends are circles (from the first end), and there the axis to
/// the second end and the radius, the same for its four corners.
struct BlobVertex {
    Vector3 world;
    Vector2 local;
    Vector3 axis;
};
static_assert(sizeof(BlobVertex) == 32, "vertex layout is read by the shaders");

struct ParticleInstance {
    Vector4 centreSize;  // xyz centre, w half size
    Vector4 color;
    float rotation;
    /// Particles stretched along their velocity (speed lines): xyz half the streak's extra
    /// length as a world vector, w 1; w 0 for round sprites.
    Vector4 stretch;
};

struct SceneRenderer::Impl {
    std::uint64_t context = 0;
    bool ok = false;
    bool failed = false;

    /// The lit program by shadow-map variant, without (0) and with (1) a texture.
    std::array<std::array<ShaderProgram, 2>, kMapVariants> lit;
    ShaderProgram shadow, flat, sky, particle, ui;
    std::array<std::array<ShaderProgram, kBodyLitPrograms>, kMapVariants> bodyLit;
    std::array<ShaderProgram, kBodyShapes> bodyShadow;
    /// The uniforms of the lighting code the lit and body programs share (the sun, the sky's
    /// ambient and the shadow map's look-up), set alike for both.
    struct LightingUniforms {
        GLint lightViewProj, normalOffset, lightDir, lightColor, ambientSky, ambientGround, shadowStrength,
            shadowMap, shadowRect;
        static LightingUniforms Of(const ShaderProgram& p);
    };
    struct BodyUniforms {
        GLint invViewProj, depthBias;
        LightingUniforms light;
    };
    std::array<std::array<BodyUniforms, kBodyLitPrograms>, kMapVariants> bodyU{};
    std::array<BodyUniforms, kBodyShapes> bodyShadowU{};
    GLuint bodyVao = 0, bodyIndices = 0, bodyBuffer = 0;
    std::size_t bodyCapacity = 0;       // bytes
    std::size_t bodyIndexCapacity = 0;  // parts
    /// The frame's parts by lit program for the view and by shape for the shadow map, and where
    /// each list starts in the uploaded stream (view lists first).
    std::array<std::vector<BodyInstance>, kBodyLitPrograms> bodies;
    std::array<std::vector<BodyInstance>, kBodyShapes> shadowBodies;
    std::array<std::size_t, kBodyLitPrograms> bodyOffset{};
    std::array<std::size_t, kBodyShapes> shadowBodyOffset{};
    std::vector<BodyVertex> bodyStream;
    /// Distant parts near to far (depth, index into their list), so that the nearer hide the
    /// pixels of those behind before they are shaded.
    std::vector<std::uint64_t> bodyOrder, bodyOrderScratch;
    /// One body's parts while it is collected: model matrix, shape code, bone, and for a coarser
    /// drawing whether it was folded into its parent part or took a child in.
    struct BodyPartPose {
        Matrix4 model;
        int shape;
        const Transform* bone;
        const Transform* parentBone;
        bool merged;
        bool grown;
    };
    /// A capsule part's bone and its parent, for joining limbs.
    struct LimbBone {
        const Transform* bone;
        const Transform* parent;
        std::uint32_t part;
    };
    /// What collecting a run of the frame's bodies gives: their parts for the view and for the
    /// shadow map, their ground shadows, and what they add to the frame's figures.
    struct BodyRun {
        std::array<std::vector<BodyInstance>, kBodyLitPrograms> bodies;
        std::array<std::vector<BodyInstance>, kBodyShapes> shadowBodies;
        std::vector<BlobVertex> blobs;
        std::vector<BodyPartPose> parts;  // scratch: one body's parts
        std::vector<LimbBone> limbs;      // scratch: one body's capsules
        int drawn = 0;
        long long pixels = 0, shadows = 0;
        Vector4 casters{0};
    };
    std::vector<BodyRun> bodyRuns;
    /// A body the frame draws by ray cast if it can: its material's colour and parameters,
    /// whether it casts a shadow, and what its collection found (drawn as meshes instead; left
    /// to the caller's thread).
    struct BodyJob {
        const BodyRenderer* body;
        Vector4 color, params;
        bool casts;
        bool meshes;
        bool serial;
    };
    std::vector<BodyJob> bodyJobs;
    /// The transforms above the bodies (finding bodies with others below them).
    std::unordered_set<const Transform*> bodyAncestors;
    std::unique_ptr<LanePool> pool;
    struct LitUniforms {
        GLint viewProj, cameraPos, texture, alphaCutoff;
        LightingUniforms light;
    };
    std::array<std::array<LitUniforms, 2>, kMapVariants> litU{};
    /// The shadows of small bodies on the ground, drawn in the view.
    std::array<ShaderProgram, kMapVariants> blob;
    struct BlobUniforms {
        GLint viewProj, lightViewProj, eye, ambient, sun, shadowStrength, shadowMap, shadowRect;
    };
    std::array<BlobUniforms, kMapVariants> blobU{};
    /// The variant of those programs the view being drawn uses (1 when its shadow map is empty).
    int mapVariant = 0;
    /// Which of that variant's lit programs is bound (1 textured), -1 when another program is.
    int litBound = -1;
    GLuint blobVao = 0, blobBuffer = 0, blobIndices = 0;
    std::size_t blobCapacity = 0;       // bytes
    std::size_t blobIndexCapacity = 0;  // blobs
    /// Four corners per blob (two triangles over them, as the bodies' parts).
    std::vector<BlobVertex> blobs;
    GLint shadowLightViewProj = -1, flatViewProj = -1;
    GLint skyInvViewProj = -1, skyTop = -1, skyHorizon = -1, skyGround = -1;
    GLint particleViewProj = -1, particleRight = -1, particleUp = -1, particleForward = -1;
    GLint uiMatrix = -1, uiTexture = -1, uiCoverage = -1;

    std::vector<GpuMesh> meshes;  // (PrimitiveType::Count) * (kMaxDetail + 1)
    GLuint instanceBuffer = 0;
    std::size_t instanceCapacity = 0;  // bytes
    GLuint emptyVao = 0;
    GLuint white = 0;  // 1x1 white texture (untextured draws bind it)

    GLuint shadowFbo = 0, shadowTexture = 0;
    int shadowSize = 0;

    GLuint fontTexture = 0;
    const FontAtlas* defaultFont = nullptr;
    /// Fonts other than the default (bold, fonts from the asset folder), by file path.
    struct FontEntry {
        FontAtlas atlas;
        GLuint texture = 0;
    };
    std::unordered_map<std::string, std::unique_ptr<FontEntry>> fonts;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    UiBatch uiBatch;

    GLuint particleVao = 0, particleQuad = 0, particleBuffer = 0;
    std::vector<ParticleInstance> particles;

    std::unordered_map<std::string, GLuint> textures;  // by material texture name; 0 = failed

    // Per-frame scratch, kept to reuse its memory.
    std::vector<DrawState> states;
    std::vector<Batch> batches, shadowBatches;
    std::unordered_map<std::uint64_t, int> batchIndex, shadowIndex;
    std::vector<TransparentItem> transparent;
    std::vector<Instance> stream;
    std::size_t transparentOffset = 0;

    bool Init(const RenderSettings& s, const FontAtlas& font);
    // Init's parts, one for each set of programs or buffers.
    bool BuildPrograms();
    bool BuildMapPrograms(int variant);
    void InitMeshBuffers();
    void InitTextures(const FontAtlas& font);
    void InitUiBuffers();
    void InitParticleBuffers();
    void InitBodyBuffers();
    void Release();
    void EnsureShadowMap(int size);
    GLuint Texture(const std::string& name);
    int StateIndex(const DrawState& s);
    void Upload(const void* data, std::size_t bytes);
    void BindInstances(const GpuMesh& m, std::size_t firstInstance);
    void DrawMesh(int mesh, std::size_t firstInstance, std::size_t count, RenderStats& stats);
    void ApplyState(const DrawState& s);
    void UploadBodies();
    /// Appends a part's four corners to the stream.
    void PushBody(const BodyInstance& part);
    void DrawBodies(std::size_t first, std::size_t count, RenderStats& stats);
    /// Appends the shadow of a capsule (ends a and b, radius) cast along `light` onto the level
    /// `ground`, unless it misses the view (its six planes); false then.
    static bool PushBlob(std::vector<BlobVertex>& blobs, const Vector3& a, const Vector3& b, float radius,
                         float ground, const Vector3& light, const std::array<Vector4, 6>& planes);
    void DrawBlobs(RenderStats& stats);
    /// Appends a distant part's triangle (three corners) to the stream.
    void PushFarBody(const BodyInstance& part);
    /// Draws distant parts from their first corner in the stream.
    void DrawFarBodies(std::size_t firstVertex, std::size_t count, RenderStats& stats);
    void BindBodyStream(std::size_t firstVertex);

    // The UI and particle passes (UiRenderer.cpp).
    void DrawCanvases(const Camera* camera, bool worldSpace, const Matrix4& viewProj, RenderStats& stats,
                      int screenW, int screenH);
    void FlushUi(const Matrix4& matrix, RenderStats& stats);
    /// The atlas and texture of a text's font ("" and not bold: the default font).
    const FontEntry* FontFor(const std::string& name, bool bold);
    FontEntry defaultEntry;
    void DrawParticles(const Camera& camera, const Matrix4& viewProj, RenderStats& stats);
};

inline int MeshIndex(PrimitiveType t, int detail) {
    return static_cast<int>(t) * (kMaxDetail + 1) + detail;
}

/// Everything one camera's passes need.
struct View {
    Matrix4 view, proj, viewProj;
    std::array<Vector4, 6> planes;
    Vector3 position, forward;
    float pixelsPerUnitAt1 = 1;  // perspective: pixels per world unit at distance 1
    bool orthographic = false;
    int cullingMask = -1;

    float PixelsPerUnit(float distance) const {
        return orthographic ? pixelsPerUnitAt1 : pixelsPerUnitAt1 / std::max(distance, 1e-3f);
    }
};

struct ShadowView {
    bool on = false;
    Matrix4 viewProj{1};
    Vector3 centre{0};
    Vector3 direction{0, -1, 0};
    float radius = 0;
    float texel = 0;

    bool Casts(const Vector3& c, float r) const {
        if (!on)
            return false;
        Vector3 d = c - centre;
        float along = glm::dot(d, direction);
        Vector3 across = d - direction * along;
        float reach = radius + r;
        return along <= reach && glm::dot(across, across) <= reach * reach;
    }
};

inline bool SphereInside(const std::array<Vector4, 6>& planes, const Vector3& c, float r) {
    for (const Vector4& p : planes)
        if (glm::dot(Vector3(p), c) + p.w < -r)
            return false;
    return true;
}

}  // namespace engine::gl
