#include "engine/gl/SceneRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "engine/cameras/Camera.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/gl/BodyCollect.h"
#include "engine/gl/Context.h"
#include "engine/gl/RendererImpl.h"
#include "engine/gl/ShaderSources.h"
#include "engine/platform/Application.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace engine::gl {
namespace {

constexpr GLuint kInstanceLocation = 3;
// How far up the light's path the shadow map still catches casters outside the view (a tall boss
// beside the track).
constexpr float kShadowBehind = 60.0f;

GLenum ToGl(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero:
            return GL_ZERO;
        case BlendFactor::One:
            return GL_ONE;
        case BlendFactor::DstColor:
            return GL_DST_COLOR;
        case BlendFactor::SrcColor:
            return GL_SRC_COLOR;
        case BlendFactor::OneMinusDstColor:
            return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::SrcAlpha:
            return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::DstAlpha:
            return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::SrcAlphaSaturate:
            return GL_SRC_ALPHA_SATURATE;
        case BlendFactor::OneMinusSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
    }
    return GL_ONE;
}

bool ToPrimitive(PrimitiveMesh m, PrimitiveType& t) {
    switch (m) {
        case PrimitiveMesh::Cube:
            t = PrimitiveType::Cube;
            return true;
        case PrimitiveMesh::Sphere:
            t = PrimitiveType::Sphere;
            return true;
        case PrimitiveMesh::Capsule:
            t = PrimitiveType::Capsule;
            return true;
        case PrimitiveMesh::Cylinder:
            t = PrimitiveType::Cylinder;
            return true;
        case PrimitiveMesh::Plane:
            t = PrimitiveType::Plane;
            return true;
        case PrimitiveMesh::Quad:
            t = PrimitiveType::Quad;
            return true;
        case PrimitiveMesh::None:
            break;
    }
    return false;
}

Vector3 Rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

/// What a material contributes to each of its instances and to its batch's state.
struct MaterialLook {
    int state = 0;
    Vector4 color{1};
    Vector4 params{1, 0, 0, 0};
    bool castsShadow = true;
    bool transparent = false;
};

/// Half the largest extent of a model matrix's unit box (a bound on a primitive's radius).
float MatrixRadius(const Matrix4& m) {
    float a = glm::dot(Vector3(m[0]), Vector3(m[0]));
    float b = glm::dot(Vector3(m[1]), Vector3(m[1]));
    float c = glm::dot(Vector3(m[2]), Vector3(m[2]));
    return std::sqrt(a + b + c) * 0.5f;
}

// The stencil value of a pixel an opaque surface covers in this view; a small body's shadow
// raises it by one where it darkens the pixel.
constexpr GLint kSurfaceMark = 1;

/// A depth as an unsigned number in the same order (negative depths reversed below the positive
/// ones; both zeros alike).
std::uint32_t DepthKey(float depth) {
    std::uint32_t bits = 0;
    const float d = depth + 0.0f;  // -0 becomes +0
    std::memcpy(&bits, &d, sizeof bits);
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

/// Sorts by the upper 32 bits, items with equal upper halves kept in their order: three counting
/// passes of eleven bits each. A crowd's distant parts are sorted every frame (some ten thousand),
/// which a comparison sort took a good share of the frame's collection for.
void SortByHighHalf(std::vector<std::uint64_t>& items, std::vector<std::uint64_t>& scratch) {
    constexpr int kBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    if (items.size() < 2)
        return;
    scratch.resize(items.size());
    std::uint64_t* from = items.data();
    std::uint64_t* to = scratch.data();
    for (int shift = 32; shift < 64; shift += kBits) {
        std::uint32_t count[kBuckets] = {};
        for (std::size_t i = 0; i < items.size(); ++i)
            ++count[(from[i] >> shift) & (kBuckets - 1)];
        std::uint32_t sum = 0;
        for (std::uint32_t& c : count)
            sum += std::exchange(c, sum);
        for (std::size_t i = 0; i < items.size(); ++i)
            to[count[(from[i] >> shift) & (kBuckets - 1)]++] = from[i];
        std::swap(from, to);
    }
    // Three passes leave the result in the scratch buffer.
    items.swap(scratch);
}

/// Grows the bound vertex array's index buffer to at least `quads` quads of four corners each (two
/// triangles over them), doubling so that a growing crowd rebuilds it rarely.
void FillQuadIndices(std::size_t quads, std::size_t& capacity) {
    capacity = std::max(quads, 2 * capacity);
    std::vector<std::uint32_t> indices;
    indices.reserve(capacity * 6);
    for (std::uint32_t q = 0; q < capacity; ++q) {
        const std::uint32_t v = q * 4;
        indices.insert(indices.end(), {v, v + 1, v + 2, v + 2, v + 1, v + 3});
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
}

/// This frame's vertices into fresh storage of `buffer` (the old one orphaned, so that the driver
/// need not wait for last frame's draws), which keeps its largest size.
void StreamInto(GLuint buffer, const void* data, std::size_t bytes, std::size_t& capacity) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    capacity = std::max(bytes, capacity);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace

std::uint32_t PackColor(const Color& c) {
    auto q = [](float v) { return static_cast<std::uint32_t>(std::lround(math::Clamp01(v) * 255.0f)); };
    return q(c.r) | q(c.g) << 8 | q(c.b) << 16 | q(c.a) << 24;
}

// ---------------------------------------------------------------------------------------------
// GL objects

bool SceneRenderer::Impl::Init(const RenderSettings& s, const FontAtlas& font) {
    context = LiveContextId();
    failed = true;
    ok = false;
    if (!BuildPrograms())
        return false;
    InitMeshBuffers();
    InitTextures(font);
    InitUiBuffers();
    InitParticleBuffers();
    InitBodyBuffers();
    EnsureShadowMap(s.shadowMapSize);
    failed = false;
    ok = true;
    return true;
}

/// The programs and their uniforms' locations; false when one does not build.
bool SceneRenderer::Impl::BuildPrograms() {
    if (!shadow.Build("shadow", shaders::kShadowVertex, shaders::kShadowFragment) ||
        !flat.Build("flat", shaders::kFlatVertex, shaders::kFlatFragment) ||
        !sky.Build("sky", shaders::kSkyVertex, shaders::kSkyFragment) ||
        !particle.Build("particle", shaders::kParticleVertex, shaders::kParticleFragment) ||
        !ui.Build("ui", shaders::kUiVertex, shaders::kUiFragment))
        return false;
    shadowLightViewProj = shadow.Uniform("uLightViewProj");
    flatViewProj = flat.Uniform("uViewProj");
    skyInvViewProj = sky.Uniform("uInvViewProj");
    skyTop = sky.Uniform("uSkyTop");
    skyHorizon = sky.Uniform("uSkyHorizon");
    skyGround = sky.Uniform("uSkyGround");
    particleViewProj = particle.Uniform("uViewProj");
    particleRight = particle.Uniform("uCameraRight");
    particleUp = particle.Uniform("uCameraUp");
    particleForward = particle.Uniform("uCameraForward");
    uiMatrix = ui.Uniform("uMatrix");
    uiTexture = ui.Uniform("uTexture");
    uiCoverage = ui.Uniform("uCoverage");
    for (int variant = 0; variant < kMapVariants; ++variant)
        if (!BuildMapPrograms(variant))
            return false;
    return true;
}

SceneRenderer::Impl::LightingUniforms SceneRenderer::Impl::LightingUniforms::Of(const ShaderProgram& p) {
    return {p.Uniform("uLightViewProj"),  p.Uniform("uNormalOffset"), p.Uniform("uLightDir"),
            p.Uniform("uLightColor"),     p.Uniform("uAmbientSky"),   p.Uniform("uAmbientGround"),
            p.Uniform("uShadowStrength"), p.Uniform("uShadowMap"),    p.Uniform("uShadowRect")};
}

/// The programs that look up the shadow map, in one of their variants (see kMapVariants).
bool SceneRenderer::Impl::BuildMapPrograms(int variant) {
    const auto vi = static_cast<std::size_t>(variant);
    const std::string noMap = variant == 1 ? "#define NO_SHADOW_MAP 1\n" : "";
    ShaderProgram& blobProgram = blob[vi];
    for (std::size_t textured = 0; textured < 2; ++textured) {
        const std::string define = noMap + (textured ? "#define TEXTURED 1\n" : "");
        ShaderProgram& l = lit[vi][textured];
        if (!l.Build("lit", shaders::kLitVertex, define + shaders::kLighting + shaders::kLitFragment))
            return false;
        litU[vi][textured] = {l.Uniform("uViewProj"), l.Uniform("uCameraPos"), l.Uniform("uTexture"),
                              l.Uniform("uAlphaCutoff"), LightingUniforms::Of(l)};
    }
    if (!blobProgram.Build("blob shadow", shaders::kBlobVertex,
                           noMap + shaders::kLighting + shaders::kBlobFragment))
        return false;
    auto uniforms = [](const ShaderProgram& p) {
        return BodyUniforms{p.Uniform("uInvViewProj"), p.Uniform("uDepthBias"), LightingUniforms::Of(p)};
    };
    for (int program = 0; program < kBodyLitPrograms; ++program) {
        const int shape = program % kBodyShapes;
        const std::string define = "#define SHAPE " + std::to_string(shape) + "\n" +
                                   (program >= kBodyShapes ? "#define FAR_BODY 1\n" : "");
        const auto i = static_cast<std::size_t>(program);
        if (!bodyLit[vi][i].Build("body", (noMap + define + shaders::kBodyVertex).c_str(),
                                  noMap + define + shaders::kLighting + shaders::kBodyFragment))
            return false;
        bodyU[vi][i] = uniforms(bodyLit[vi][i]);
        // The shadow map's own programs do not look it up: built once.
        if (program >= kBodyShapes || variant != 0)
            continue;
        if (!bodyShadow[i].Build("body shadow",
                                 ("#define SHADOW_PASS 1\n" + define + shaders::kBodyVertex).c_str(),
                                 "#define SHADOW_PASS 1\n" + define + shaders::kBodyFragment))
            return false;
        bodyShadowU[i] = uniforms(bodyShadow[i]);
    }
    const ShaderProgram& b = blobProgram;
    blobU[vi] = {b.Uniform("uViewProj"),  b.Uniform("uLightViewProj"), b.Uniform("uEye"),
                 b.Uniform("uAmbient"),   b.Uniform("uSun"),           b.Uniform("uShadowStrength"),
                 b.Uniform("uShadowMap"), b.Uniform("uShadowRect")};
    return true;
}

/// The primitives' meshes at each detail, each with the instance stream bound.
void SceneRenderer::Impl::InitMeshBuffers() {
    glGenBuffers(1, &instanceBuffer);
    instanceCapacity = 0;

    meshes.assign(static_cast<std::size_t>(PrimitiveType::Count) * (kMaxDetail + 1), GpuMesh{});
    for (int t = 0; t < static_cast<int>(PrimitiveType::Count); ++t) {
        for (int d = 0; d <= kMaxDetail; ++d) {
            MeshData data = MakePrimitive(static_cast<PrimitiveType>(t), d);
            GpuMesh& m = meshes[static_cast<std::size_t>(MeshIndex(static_cast<PrimitiveType>(t), d))];
            glGenVertexArrays(1, &m.vao);
            glBindVertexArray(m.vao);
            glGenBuffers(1, &m.vbo);
            glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                         data.vertices.data(), GL_STATIC_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
            glGenBuffers(1, &m.ibo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * 2),
                         data.indices.data(), GL_STATIC_DRAW);
            m.indexCount = static_cast<GLsizei>(data.indices.size());
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            for (GLuint i = 0; i < 6; ++i) {
                glEnableVertexAttribArray(kInstanceLocation + i);
                glVertexAttribDivisor(kInstanceLocation + i, 1);
            }
        }
    }
    glBindVertexArray(0);
}

/// The sky's empty vertex array, the white texture and the font's.
void SceneRenderer::Impl::InitTextures(const FontAtlas& font) {
    glGenVertexArrays(1, &emptyVao);
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    const std::uint8_t px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    defaultFont = &font;
    fontTexture = font.IsLoaded() ? UploadFontTexture(font) : 0;
}

void SceneRenderer::Impl::InitUiBuffers() {
    // UI: position, uv, colour.
    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiVbo);
    glGenBuffers(1, &uiIbo);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
}

void SceneRenderer::Impl::InitParticleBuffers() {
    // Particles: a unit quad and one instance stream.
    glGenVertexArrays(1, &particleVao);
    glBindVertexArray(particleVao);
    glGenBuffers(1, &particleQuad);
    glBindBuffer(GL_ARRAY_BUFFER, particleQuad);
    const float quad[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glGenBuffers(1, &particleBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<void*>(offsetof(ParticleInstance, centreSize)));
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<void*>(offsetof(ParticleInstance, color)));
    glVertexAttribDivisor(2, 1);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<void*>(offsetof(ParticleInstance, rotation)));
    glVertexAttribDivisor(3, 1);
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<void*>(offsetof(ParticleInstance, stretch)));
    glVertexAttribDivisor(4, 1);
    glBindVertexArray(0);
}

/// The ray-cast bodies' stream and the small bodies' ground shadows.
void SceneRenderer::Impl::InitBodyBuffers() {
    // Bodies: four corners a part, two triangles over them (the index buffer grows with the
    // largest list).
    glGenVertexArrays(1, &bodyVao);
    glBindVertexArray(bodyVao);
    glGenBuffers(1, &bodyIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bodyIndices);
    glGenBuffers(1, &bodyBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, bodyBuffer);
    for (GLuint i = 0; i <= 7; ++i)
        glEnableVertexAttribArray(i);
    glBindVertexArray(0);
    bodyIndexCapacity = 0;
    bodyCapacity = 0;

    glGenVertexArrays(1, &blobVao);
    glBindVertexArray(blobVao);
    glGenBuffers(1, &blobIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, blobIndices);
    glGenBuffers(1, &blobBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, blobBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BlobVertex),
                          reinterpret_cast<void*>(offsetof(BlobVertex, world)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(BlobVertex),
                          reinterpret_cast<void*>(offsetof(BlobVertex, local)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(BlobVertex),
                          reinterpret_cast<void*>(offsetof(BlobVertex, axis)));
    glBindVertexArray(0);
    blobCapacity = blobIndexCapacity = 0;
}

void SceneRenderer::Impl::EnsureShadowMap(int size) {
    if (size == shadowSize)
        return;
    if (shadowFbo)
        glDeleteFramebuffers(1, &shadowFbo);
    if (shadowTexture)
        glDeleteTextures(1, &shadowTexture);
    shadowFbo = shadowTexture = 0;
    shadowSize = 0;
    if (size <= 0)
        return;
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("shadow map framebuffer is incomplete; shadows are off");
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowTexture);
        shadowFbo = shadowTexture = 0;
    } else {
        shadowSize = size;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

void SceneRenderer::Impl::Release() {
    const bool live = context != 0 && context == LiveContextId();
    if (live) {
        for (GpuMesh& m : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        GLuint buffers[] = {instanceBuffer, uiVbo,      uiIbo,      particleQuad, particleBuffer,
                            bodyIndices,    bodyBuffer, blobBuffer, blobIndices};
        glDeleteBuffers(9, buffers);
        GLuint vaos[] = {emptyVao, uiVao, particleVao, bodyVao, blobVao};
        glDeleteVertexArrays(5, vaos);
        std::vector<GLuint> tex = {white, fontTexture, shadowTexture};
        for (auto& [name, id] : textures)
            if (id)
                tex.push_back(id);
        for (auto& [name, f] : fonts)
            if (f->texture)
                tex.push_back(f->texture);
        glDeleteTextures(static_cast<GLsizei>(tex.size()), tex.data());
        if (shadowFbo)
            glDeleteFramebuffers(1, &shadowFbo);
    } else {
        // The context took its objects along; the programs must not delete either.
    }
    for (auto& programs : lit)
        for (ShaderProgram& p : programs)
            p.Release();
    shadow.Release();
    flat.Release();
    sky.Release();
    particle.Release();
    ui.Release();
    for (ShaderProgram& p : blob)
        p.Release();
    for (auto& programs : bodyLit)
        for (ShaderProgram& p : programs)
            p.Release();
    for (ShaderProgram& p : bodyShadow)
        p.Release();
    bodyVao = bodyIndices = bodyBuffer = 0;
    bodyCapacity = bodyIndexCapacity = 0;
    blobVao = blobBuffer = blobIndices = 0;
    blobCapacity = blobIndexCapacity = 0;
    meshes.clear();
    textures.clear();
    fonts.clear();
    instanceBuffer = uiVbo = uiIbo = particleQuad = particleBuffer = 0;
    emptyVao = uiVao = particleVao = 0;
    white = fontTexture = shadowTexture = shadowFbo = 0;
    shadowSize = 0;
    instanceCapacity = 0;
    context = 0;
    ok = false;
}

GLuint SceneRenderer::Impl::Texture(const std::string& name) {
    auto it = textures.find(name);
    if (it != textures.end())
        return it->second;
    GLuint id = 0;
    World* world = World::Current();
    std::string path;
    if (world) {
        // "coin" finds textures/coin.png; a name with a folder or an extension is taken as it is.
        for (const std::string& candidate :
             {name, "textures/" + name, "textures/" + name + ".png", name + ".png"}) {
            std::string p = world->GetAssets().Resolve(candidate);
            std::FILE* f = p.empty() ? nullptr : std::fopen(p.c_str(), "rb");
            if (f) {
                std::fclose(f);
                path = p;
                break;
            }
        }
    }
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = path.empty() ? nullptr : stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!pixels) {
        Log::Errorf("texture '{}' cannot be loaded from the asset folder", name);
    } else {
        // Image rows start at the top; texture coordinates start at the bottom.
        std::vector<stbi_uc> flipped(static_cast<std::size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            std::memcpy(&flipped[static_cast<std::size_t>(y) * w * 4],
                        &pixels[static_cast<std::size_t>(h - 1 - y) * w * 4],
                        static_cast<std::size_t>(w) * 4);
        stbi_image_free(pixels);
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    textures[name] = id;
    return id;
}

int SceneRenderer::Impl::StateIndex(const DrawState& s) {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i] == s)
            return static_cast<int>(i);
    states.push_back(s);
    return static_cast<int>(states.size() - 1);
}

void SceneRenderer::Impl::Upload(const void* data, std::size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    if (bytes > instanceCapacity) {
        instanceCapacity = std::max(bytes, instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so that the driver need not wait for last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes)
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

void SceneRenderer::Impl::BindInstances(const GpuMesh& m, std::size_t first) {
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const std::size_t base = first * sizeof(Instance);
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(kInstanceLocation + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + i * sizeof(Vector4)));
    glVertexAttribPointer(kInstanceLocation + 4, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(kInstanceLocation + 5, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, params)));
}

void SceneRenderer::Impl::DrawMesh(int mesh, std::size_t first, std::size_t count, RenderStats& stats) {
    if (count == 0)
        return;
    const GpuMesh& m = meshes[static_cast<std::size_t>(mesh)];
    BindInstances(m, first);
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(count));
    stats.drawCalls++;
    stats.triangles += static_cast<long long>(m.indexCount / 3) * static_cast<long long>(count);
}

void SceneRenderer::Impl::PushBody(const BodyInstance& part) {
    const Vector4& r = part.rect;
    for (const Vector2& ndc : {Vector2(r.x, r.y), Vector2(r.z, r.y), Vector2(r.x, r.w), Vector2(r.z, r.w)})
        bodyStream.push_back(
            {ndc, part.row0, part.row1, part.row2, part.color, part.params, part.depth, part.sun});
}

void SceneRenderer::Impl::PushFarBody(const BodyInstance& part) {
    // The right triangle over the rectangle's lower left corner whose long side passes through the
    // upper right one: twice the rectangle's area, and the ray cast is the same on it (what the
    // vertex stage interpolates is affine in the pixel's position).
    const Vector4& r = part.rect;
    for (const Vector2& ndc :
         {Vector2(r.x, r.y), Vector2(2.0f * r.z - r.x, r.y), Vector2(r.x, 2.0f * r.w - r.y)})
        bodyStream.push_back(
            {ndc, part.row0, part.row1, part.row2, part.color, part.params, part.depth, part.sun});
}

void SceneRenderer::Impl::UploadBodies() {
    bodyStream.clear();
    std::size_t parts = 0, longest = 0;
    for (int program = 0; program < kBodyShapes; ++program) {
        const auto i = static_cast<std::size_t>(program);
        bodyOffset[i] = parts;
        parts += bodies[i].size();
        longest = std::max(longest, bodies[i].size());
        for (const BodyInstance& part : bodies[i])
            PushBody(part);
    }
    for (int shape = 0; shape < kBodyShapes; ++shape) {
        const auto i = static_cast<std::size_t>(shape);
        shadowBodyOffset[i] = parts;
        parts += shadowBodies[i].size();
        longest = std::max(longest, shadowBodies[i].size());
        for (const BodyInstance& part : shadowBodies[i])
            PushBody(part);
    }
    // Distant parts, near to far, one triangle each after the rectangles (their offsets count
    // vertices): a software rasteriser's cost for parts a few pixels across goes with the
    // triangles it sets up and bins more than with the pixels they cover.
    for (int program = kBodyShapes; program < kBodyLitPrograms; ++program) {
        const auto i = static_cast<std::size_t>(program);
        bodyOffset[i] = bodyStream.size();
        bodyOrder.clear();
        for (std::size_t k = 0; k < bodies[i].size(); ++k)
            bodyOrder.push_back(std::uint64_t{DepthKey(bodies[i][k].depth)} << 32 | k);
        SortByHighHalf(bodyOrder, bodyOrderScratch);
        for (const std::uint64_t item : bodyOrder)
            PushFarBody(bodies[i][static_cast<std::uint32_t>(item)]);
    }
    if (bodyStream.empty())
        return;
    if (longest > bodyIndexCapacity) {
        glBindVertexArray(bodyVao);
        FillQuadIndices(longest, bodyIndexCapacity);
        glBindVertexArray(0);
    }
    StreamInto(bodyBuffer, bodyStream.data(), bodyStream.size() * sizeof(BodyVertex), bodyCapacity);
}

void SceneRenderer::Impl::DrawBodies(std::size_t first, std::size_t count, RenderStats& stats) {
    if (count == 0)
        return;
    // The list's corners start at its first part; the indices count from there.
    BindBodyStream(first * 4);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT, nullptr);
    stats.drawCalls++;
    stats.batches++;
    stats.triangles += static_cast<long long>(count) * 2;
}

void SceneRenderer::Impl::DrawFarBodies(std::size_t firstVertex, std::size_t count, RenderStats& stats) {
    if (count == 0)
        return;
    BindBodyStream(firstVertex);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count * 3));
    stats.drawCalls++;
    stats.batches++;
    stats.triangles += static_cast<long long>(count);
}

void SceneRenderer::Impl::BindBodyStream(std::size_t firstVertex) {
    glBindVertexArray(bodyVao);
    glBindBuffer(GL_ARRAY_BUFFER, bodyBuffer);
    const std::size_t base = firstVertex * sizeof(BodyVertex);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(BodyVertex),
                          reinterpret_cast<void*>(base + offsetof(BodyVertex, ndc)));
    for (GLuint i = 0; i < 5; ++i)
        glVertexAttribPointer(
            2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(BodyVertex),
            reinterpret_cast<void*>(base + offsetof(BodyVertex, row0) + i * sizeof(Vector4)));
    glVertexAttribPointer(7, 1, GL_FLOAT, GL_FALSE, sizeof(BodyVertex),
                          reinterpret_cast<void*>(base + offsetof(BodyVertex, depth)));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(BodyVertex),
                          reinterpret_cast<void*>(base + offsetof(BodyVertex, sun)));
}

void SceneRenderer::Impl::ApplyState(const DrawState& s) {
    if (s.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(s.src, s.dst);
    } else {
        glDisable(GL_BLEND);
    }
    glDepthMask(s.zWrite ? GL_TRUE : GL_FALSE);
    const int textured = s.texture ? 1 : 0;
    const auto vi = static_cast<std::size_t>(mapVariant), ti = static_cast<std::size_t>(textured);
    if (litBound != textured) {
        glUseProgram(lit[vi][ti].Id());
        litBound = textured;
    }
    glUniform1f(litU[vi][ti].alphaCutoff, s.cutoff);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, s.texture ? s.texture : white);
}

bool SceneRenderer::Impl::PushBlob(std::vector<BlobVertex>& blobs, const Vector3& a, const Vector3& b,
                                   float radius, float ground, const Vector3& light,
                                   const std::array<Vector4, 6>& planes) {
    // A light near the horizon would stretch the shadow without end: no flatter than this.
    const float steep = std::max(std::abs(light.y), 0.2f);
    const Vector3 d(light.x, -steep, light.z);
    auto onGround = [&](const Vector3& p) { return p - d * ((p.y - ground) / d.y); };
    const Vector3 pa = onGround(a), pb = onGround(b);
    // Along the light's way over the ground and across it; along, lengths shrink by the steepness
    // so that the ends' ellipses become circles of the radius.
    Vector2 along(d.x, d.z);
    const float reach = glm::length(along);
    along = reach > 1e-4f ? along / reach : Vector2(1, 0);
    const Vector2 across(-along.y, along.x);
    // The shadow of a sphere of radius r is an ellipse r across and r / sin(elevation) along.
    const float k = reach > 1e-4f ? steep / std::sqrt(steep * steep + reach * reach) : 1.0f;
    auto toFrame = [&](const Vector3& p) {
        return Vector2(glm::dot(Vector2(p.x, p.z), along) * k, glm::dot(Vector2(p.x, p.z), across));
    };
    const Vector2 fa = toFrame(pa), fb = toFrame(pb);
    const Vector3 mid = (pa + pb) * 0.5f;
    const float bound = 0.5f * glm::length(pb - pa) + radius / k;
    if (!SphereInside(planes, mid, bound))
        return false;
    const Vector2 lo = glm::min(fa, fb) - Vector2(radius), hi = glm::max(fa, fb) + Vector2(radius);
    const Vector3 axis(fb - fa, radius);
    auto corner = [&](float u, float w) {
        const Vector2 xz = along * (u / k) + across * w;
        return BlobVertex{Vector3(xz.x, ground, xz.y), Vector2(u, w) - fa, axis};
    };
    const BlobVertex c00 = corner(lo.x, lo.y), c10 = corner(hi.x, lo.y), c01 = corner(lo.x, hi.y),
                     c11 = corner(hi.x, hi.y);
    blobs.insert(blobs.end(), {c00, c10, c01, c11});
    return true;
}

void SceneRenderer::Impl::DrawBlobs(RenderStats& stats) {
    if (blobs.empty())
        return;
    glBindVertexArray(blobVao);
    StreamInto(blobBuffer, blobs.data(), blobs.size() * sizeof(BlobVertex), blobCapacity);
    const std::size_t quads = blobs.size() / 4;
    if (quads > blobIndexCapacity)
        FillQuadIndices(quads, blobIndexCapacity);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
    stats.drawCalls++;
    stats.triangles += static_cast<long long>(quads * 2);
}

void UiBatch::Use(GLuint texture, bool coverage) {
    if (!runs.empty() && runs.back().texture == texture && runs.back().coverage == coverage)
        return;
    if (!runs.empty() && runs.back().count == 0) {
        runs.back().texture = texture;
        runs.back().coverage = coverage;
        return;
    }
    runs.push_back({texture, coverage, indices.size(), 0});
}

void UiBatch::Quad(const Vector3 (&p)[4], const Vector2 (&uv)[4], std::uint32_t color) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (int i = 0; i < 4; ++i)
        vertices.push_back({p[i], uv[i], color});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    runs.back().count += 6;
}

void UiBatch::Polygon(const std::vector<Vector3>& p, const std::vector<Vector2>& uv, std::uint32_t color) {
    if (p.size() < 3)
        return;
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (std::size_t i = 0; i < p.size(); ++i)
        vertices.push_back({p[i], uv[i], color});
    for (std::uint32_t i = 1; i + 1 < p.size(); ++i)
        indices.insert(indices.end(), {base, base + i, base + i + 1});
    runs.back().count += (p.size() - 2) * 3;
}

std::uint32_t UiBatch::Vertex(const Vector3& p, const Vector2& uv, std::uint32_t color) {
    vertices.push_back({p, uv, color});
    return static_cast<std::uint32_t>(vertices.size() - 1);
}

void UiBatch::Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices.insert(indices.end(), {a, b, c});
    runs.back().count += 3;
}

// ---------------------------------------------------------------------------------------------
// SceneRenderer

SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}

SceneRenderer::~SceneRenderer() {
    ReleaseGl();
}

void SceneRenderer::ReleaseGl() {
    if (impl_)
        impl_->Release();
}

const FontAtlas& SceneRenderer::Font() {
    if (!fontTried_) {
        fontTried_ = true;
        font_.Load(settings_.fontPath);
    }
    return font_;
}

namespace {

ShadowView FitShadow(const Camera& cam, const View& v, const RenderSettings& s, int mapSize) {
    ShadowView sv;
    if (mapSize <= 0 || s.shadowStrength <= 0)
        return sv;
    const float n = cam.nearClipPlane;
    const float f = std::max(n + 0.01f, std::min(cam.farClipPlane, s.shadowDistance));
    const Quaternion rot = cam.GetTransform()->GetRotation();
    std::array<Vector3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        float d = (i & 4) ? f : n;
        float hh =
            cam.orthographic ? cam.orthographicSize : d * std::tan(cam.fieldOfView * 0.5f * math::Deg2Rad);
        float hw = hh * cam.Aspect();
        Vector3 local((i & 1) ? hw : -hw, (i & 2) ? hh : -hh, d);
        corners[static_cast<std::size_t>(i)] = v.position + rot * local;
    }
    Vector3 centre(0);
    for (const Vector3& c : corners)
        centre += c / 8.0f;
    float radius = 0;
    for (const Vector3& c : corners)
        radius = std::max(radius, glm::length(c - centre));
    // A radius in whole steps and a centre on the texel grid keep the shadow edges from crawling
    // as the camera moves.
    radius = std::ceil(radius * 4.0f) / 4.0f;
    Vector3 dir = math::Normalized(s.lightDirection);
    if (glm::dot(dir, dir) < 0.5f)
        dir = Vector3(0, -1, 0);
    Vector3 up = std::abs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    Matrix4 lightRot = glm::mat4_cast(math::LookRotation(dir, up));
    Matrix4 lightView = glm::transpose(lightRot);  // inverse of a rotation
    const float texel = 2.0f * radius / static_cast<float>(mapSize);
    Vector3 lc = Vector3(lightView * Vector4(centre, 1));
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    Matrix4 proj = glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius,
                                   lc.z - radius - kShadowBehind, lc.z + radius);
    sv.on = true;
    sv.viewProj = proj * lightView;
    sv.centre = centre;
    sv.direction = dir;
    sv.radius = radius;
    sv.texel = texel;
    return sv;
}

}  // namespace

namespace {

using Impl = SceneRenderer::Impl;

/// What one camera's passes share: its view, the shadow map's fit and cover, the batches in use
/// and the state the draws left behind.
struct ViewFrame {
    ViewFrame(SceneRenderer::Impl& impl, const RenderSettings& s, RenderStats& st)
        : im(impl), settings(s), stats(st) {}

    SceneRenderer::Impl& im;
    const RenderSettings& settings;
    RenderStats& stats;
    Camera* cam = nullptr;
    GLint target = 0;
    int w = 1, h = 1;
    View v;
    ShadowView sv;
    std::chrono::steady_clock::time_point collectStart;
    std::size_t usedBatches = 0, usedShadow = 0;
    // What the frame's casters cover of the shadow map (light NDC x0, y0, x1, y1).
    Vector4 casters{1e30f, 1e30f, -1e30f, -1e30f};
    Vector4 shadowRect{1, 1, 0, 0};  // texture coordinates; empty
    int scissor[4] = {0, 0, 0, 0};
    std::vector<std::size_t> order;
    bool skyLater = false;
    int lastState = -1;
};

/// The sky, behind what is drawn (depth test on) or over a cleared depth buffer.
void DrawSky(ViewFrame& f, bool depthTest) {
    Impl& im = f.im;
    const RenderSettings& settings = f.settings;
    RenderStats& stats = f.stats;
    const View& v = f.v;
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDisable(GL_BLEND);
    // The sky's triangle winds the other way from the meshes: culling (left on by the
    // last frame's draws) would drop it and leave the colour buffer uncleared.
    glDisable(GL_CULL_FACE);
    glUseProgram(im.sky.Id());
    const Matrix4 inv = glm::inverse(v.viewProj);
    glUniformMatrix4fv(im.skyInvViewProj, 1, GL_FALSE, &inv[0][0]);
    const Vector3 top = Rgb(settings.skyTop), hor = Rgb(settings.skyHorizon), gnd = Rgb(settings.skyGround);
    glUniform3fv(im.skyTop, 1, &top[0]);
    glUniform3fv(im.skyHorizon, 1, &hor[0]);
    glUniform3fv(im.skyGround, 1, &gnd[0]);
    glBindVertexArray(im.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    stats.drawCalls++;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

/// Collect: batches for the view, batches for the shadow map, transparent items.
void CollectView(ViewFrame& f) {
    Impl& im = f.im;
    const RenderSettings& settings = f.settings;
    RenderStats& stats = f.stats;
    const View& v = f.v;
    const ShadowView& sv = f.sv;
    const int w = f.w;
    const int h = f.h;
    std::size_t& usedBatches = f.usedBatches;
    std::size_t& usedShadow = f.usedShadow;
    Vector4& casters = f.casters;
    im.states.clear();
    for (Batch& b : im.batches)
        b.instances.clear();
    for (Batch& b : im.shadowBatches)
        b.instances.clear();
    im.batchIndex.clear();
    im.shadowIndex.clear();
    im.transparent.clear();
    for (auto& list : im.bodies)
        list.clear();
    for (auto& list : im.shadowBodies)
        list.clear();
    im.blobs.clear();

    auto batchFor = [&](std::vector<Batch>& list, std::unordered_map<std::uint64_t, int>& index,
                        std::size_t& used, int mesh, int state) -> std::vector<Instance>& {
        const std::uint64_t key = static_cast<std::uint64_t>(mesh) << 32 | static_cast<std::uint32_t>(state);
        auto [it, added] = index.try_emplace(key, static_cast<int>(used));
        if (added) {
            if (used == list.size())
                list.emplace_back();
            list[used].mesh = mesh;
            list[used].state = state;
            ++used;
        }
        return list[static_cast<std::size_t>(it->second)].instances;
    };

    std::unordered_map<const Material*, MaterialLook> looks;
    auto lookOf = [&](const Material* m, bool receiveShadows) -> MaterialLook {
        auto it = looks.find(m);
        if (it == looks.end()) {
            MaterialLook look;
            DrawState st;
            if (m) {
                const Material::Blend b = m->GetBlend();
                st.src = ToGl(b.src);
                st.dst = ToGl(b.dst);
                st.blend = !(b.src == BlendFactor::One && b.dst == BlendFactor::Zero);
                st.zWrite = b.zWrite;
                st.cutoff = b.alphaCutoff;
                st.queue = m->EffectiveRenderQueue();
                st.texture = m->GetTexture().empty() ? 0 : im.Texture(m->GetTexture());
                Color c = m->GetColor();
                look.color = {c.r, c.g, c.b, c.a};
                look.params.y = math::Clamp01(m->GetFloat("_Glossiness", 0.3f));
                if (m->IsKeywordEnabled("_EMISSION")) {
                    Vector4 e = m->GetVector("_EmissionColor", Vector4(0));
                    look.params.z = std::max({e.x, e.y, e.z});
                }
                float flags = 0;
                if (b.src == BlendFactor::One && b.dst == BlendFactor::OneMinusSrcAlpha)
                    flags += 1;
                if (m->GetShader().rfind("Unlit", 0) == 0)
                    flags += 2;
                look.params.w = flags;
                look.transparent = b.transparent || st.blend;
                look.castsShadow = !look.transparent;
            } else {
                look.color = {0.8f, 0.8f, 0.8f, 1};
            }
            look.state = im.StateIndex(st);
            it = looks.emplace(m, look).first;
        }
        MaterialLook l = it->second;
        l.params.x = receiveShadows ? 1.0f : 0.0f;
        return l;
    };

    auto add = [&](PrimitiveType type, const Matrix4& model, float radius, const MaterialLook& look,
                   bool casts, float lodDistance, const Color* tint) {
        const Vector3 c(model[3]);
        const bool visible = SphereInside(v.planes, c, radius);
        // A plane whose front faces the light casts nothing (the shadow pass culls it).
        const bool litPlane = type == PrimitiveType::Plane &&
                              glm::dot(Vector3(model[1]), sv.direction) < 0.0f &&
                              glm::determinant(glm::mat3(model)) > 0.0f;
        const bool shadow = casts && look.castsShadow && !litPlane && sv.Casts(c, radius);
        if (!visible && !shadow)
            return;
        Instance inst{model, look.color, look.params};
        if (tint)
            inst.color *= Vector4(tint->r, tint->g, tint->b, tint->a);
        const float px = 2.0f * radius * v.PixelsPerUnit(lodDistance);
        const int detail = px > 160 ? 0 : px > 40 ? 1 : px > 12 ? 2 : 3;
        if (visible) {
            const int mesh = MeshIndex(type, detail);
            if (look.transparent) {
                im.transparent.push_back({mesh, look.state, glm::dot(c - v.position, v.forward), inst});
            } else {
                batchFor(im.batches, im.batchIndex, usedBatches, mesh, look.state).push_back(inst);
            }
        }
        if (shadow) {
            const int mesh = MeshIndex(type, std::max(detail, 2));
            batchFor(im.shadowBatches, im.shadowIndex, usedShadow, mesh, 0).push_back(inst);
            // The light's projection is orthographic: the radius scales by its half width.
            const Vector4 l = sv.viewProj * Vector4(c, 1.0f);
            const float r = radius / std::max(sv.radius, 1e-6f);
            casters = Vector4(glm::min(Vector2(casters), Vector2(l) - r),
                              glm::max(Vector2(casters.z, casters.w), Vector2(l) + r));
        }
    };

    // A body drawn as its parts' meshes: transparent, too close to the eye, too large on the
    // screen or of a shape the ray cast lacks.
    auto bodyAsMeshes = [&](const BodyRenderer& body, const MaterialLook& look, bool casts) {
        const float dist = glm::dot(body.GetTransform()->GetPosition() - v.position, v.forward);
        for (const BodyPart& part : body.parts) {
            PrimitiveType t;
            if (!part.bone || !ToPrimitive(part.shape, t))
                continue;
            const Matrix4 m = part.Matrix();
            float radius = MatrixRadius(m);
            if (t == PrimitiveType::Capsule || t == PrimitiveType::Cylinder)
                radius *= 1.5f;
            add(t, m, radius, look, casts, dist, nullptr);
        }
    };

    // Everything but the ray-cast bodies here; those are listed, to be collected in lanes.
    im.bodyJobs.clear();
    const std::vector<engine::Renderer*>& renderers = engine::Renderer::AllRenderers();
    for (std::size_t i = 0; i < renderers.size(); ++i) {
        PrefetchAhead(renderers, i);
        engine::Renderer* r = renderers[i];
        GameObject* go = r->GetGameObject();
        if (!go || !((static_cast<unsigned>(v.cullingMask) >> (go->GetLayer() & 31)) & 1u))
            continue;
        const Material* mat = r->DrawMaterial().get();
        const MaterialLook look = lookOf(mat, r->receiveShadows);
        if (auto* body = dynamic_cast<BodyRenderer*>(r)) {
            if (look.transparent) {
                bodyAsMeshes(*body, look, r->castShadows);
                continue;
            }
            // Its pose and those above it are brought up to date here, so that a lane only
            // recomputes the bones below it.
            body->GetTransform()->Version();
            im.bodyJobs.push_back(
                {body, look.color, look.params, r->castShadows && look.castsShadow, false, false});
        } else if (auto* mesh = dynamic_cast<MeshRenderer*>(r)) {
            PrimitiveType t;
            if (!ToPrimitive(mesh->GetMesh(), t))
                continue;
            const Matrix4& m = r->GetTransform()->LocalToWorld();
            float radius = MatrixRadius(m);
            if (t == PrimitiveType::Capsule || t == PrimitiveType::Cylinder)
                radius *= 1.5f;
            else if (t == PrimitiveType::Plane)
                radius *= 10.0f;
            add(t, m, radius, look, r->castShadows, glm::dot(Vector3(m[3]) - v.position, v.forward), nullptr);
        } else if (auto* sprite = dynamic_cast<SpriteRenderer*>(r)) {
            const Matrix4 m =
                r->GetTransform()->LocalToWorld() * glm::scale(Matrix4(1), Vector3(sprite->size, 1.0f));
            add(PrimitiveType::Quad, m, MatrixRadius(m), look, r->castShadows,
                glm::dot(Vector3(m[3]) - v.position, v.forward), &sprite->color);
        }
    }

    CollectBodies(im, settings.collectThreads, v, sv, w, h, stats, casters);

    for (const Impl::BodyJob& job : im.bodyJobs)
        if (job.meshes)
            bodyAsMeshes(*job.body, lookOf(job.body->DrawMaterial().get(), job.body->receiveShadows),
                         job.body->castShadows);
}

/// Upload: view batches, then transparent items, then shadow batches.
void UploadView(ViewFrame& f) {
    Impl& im = f.im;
    RenderStats& stats = f.stats;
    std::size_t& usedBatches = f.usedBatches;
    std::size_t& usedShadow = f.usedShadow;
    const auto collectStart = f.collectStart;
    std::sort(im.transparent.begin(), im.transparent.end(),
              [&](const TransparentItem& a, const TransparentItem& b) {
                  const int qa = im.states[static_cast<std::size_t>(a.state)].queue;
                  const int qb = im.states[static_cast<std::size_t>(b.state)].queue;
                  return qa != qb ? qa < qb : a.distance > b.distance;
              });
    im.stream.clear();
    for (std::size_t i = 0; i < usedBatches; ++i) {
        im.batches[i].offset = im.stream.size();
        im.stream.insert(im.stream.end(), im.batches[i].instances.begin(), im.batches[i].instances.end());
    }
    im.transparentOffset = im.stream.size();
    for (const TransparentItem& t : im.transparent)
        im.stream.push_back(t.instance);
    for (std::size_t i = 0; i < usedShadow; ++i) {
        im.shadowBatches[i].offset = im.stream.size();
        im.stream.insert(im.stream.end(), im.shadowBatches[i].instances.begin(),
                         im.shadowBatches[i].instances.end());
        stats.shadowInstances += static_cast<long long>(im.shadowBatches[i].instances.size());
    }
    im.Upload(im.stream.data(), im.stream.size() * sizeof(Instance));
    im.UploadBodies();
    stats.collectMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - collectStart).count();
}

/// Shadow map.
void DrawShadowMap(ViewFrame& f) {
    Impl& im = f.im;
    RenderStats& stats = f.stats;
    const ShadowView& sv = f.sv;
    std::size_t& usedShadow = f.usedShadow;
    Vector4& casters = f.casters;
    Vector4& shadowRect = f.shadowRect;
    int(&scissor)[4] = f.scissor;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);  // the shadow map is the target now, not a source
    // Only the texels the casters cover are cleared and drawn, with a margin of two for the
    // sampler's blend at the edge; receivers look up the map inside that region less one texel
    // and are lit outside it.
    if (sv.on && casters.x <= casters.z && casters.y <= casters.w) {
        const float size = static_cast<float>(im.shadowSize);
        auto texel = [&](float ndc) { return (ndc * 0.5f + 0.5f) * size; };
        const int x0 = std::clamp(static_cast<int>(std::floor(texel(casters.x))) - 2, 0, im.shadowSize);
        const int y0 = std::clamp(static_cast<int>(std::floor(texel(casters.y))) - 2, 0, im.shadowSize);
        const int x1 = std::clamp(static_cast<int>(std::ceil(texel(casters.z))) + 2, 0, im.shadowSize);
        const int y1 = std::clamp(static_cast<int>(std::ceil(texel(casters.w))) + 2, 0, im.shadowSize);
        if (x0 < x1 && y0 < y1) {
            scissor[0] = x0, scissor[1] = y0, scissor[2] = x1 - x0, scissor[3] = y1 - y0;
            // The map's own edge needs no margin: past it the sampler clamps to the edge.
            auto inner = [&](int t, bool low) {
                if (low)
                    return t == 0 ? 0.0f : static_cast<float>(t + 1) / size;
                return t == im.shadowSize ? 1.0f : static_cast<float>(t - 1) / size;
            };
            shadowRect = Vector4(inner(x0, true), inner(y0, true), inner(x1, false), inner(y1, false));
        }
    }
    if (sv.on && scissor[2] > 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, im.shadowFbo);
        glViewport(0, 0, im.shadowSize, im.shadowSize);
        glEnable(GL_SCISSOR_TEST);
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_BLEND);
        // Back faces into the map: closed shapes cast from their far side (no acne on the lit
        // side), and the ground, a plane facing the light, costs nothing here.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(im.shadow.Id());
        glUniformMatrix4fv(im.shadowLightViewProj, 1, GL_FALSE, &sv.viewProj[0][0]);
        for (std::size_t i = 0; i < usedShadow; ++i)
            im.DrawMesh(im.shadowBatches[i].mesh, im.shadowBatches[i].offset,
                        im.shadowBatches[i].instances.size(), stats);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glCullFace(GL_BACK);
        glDisable(GL_CULL_FACE);
        const Matrix4 invLight = glm::inverse(sv.viewProj);
        const float depthBias = 2.0f * sv.texel / (2.0f * sv.radius + kShadowBehind);
        for (std::size_t shape = 0; shape < kBodyShapes; ++shape) {
            const std::size_t count = im.shadowBodies[shape].size();
            if (count == 0)
                continue;
            glUseProgram(im.bodyShadow[shape].Id());
            glUniformMatrix4fv(im.bodyShadowU[shape].invViewProj, 1, GL_FALSE, &invLight[0][0]);
            glUniform1f(im.bodyShadowU[shape].depthBias, depthBias);
            im.DrawBodies(im.shadowBodyOffset[shape], count, stats);
            stats.shadowInstances += static_cast<long long>(count);
        }
        glDisable(GL_SCISSOR_TEST);
    }
}

/// Clear and sky.
void ClearAndSky(ViewFrame& f) {
    Impl& im = f.im;
    Camera* cam = f.cam;
    const int w = f.w;
    const int h = f.h;
    std::size_t& usedBatches = f.usedBatches;
    std::vector<std::size_t>& order = f.order;
    bool& skyLater = f.skyLater;
    const GLint target = f.target;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    order.assign(usedBatches, 0);
    for (std::size_t i = 0; i < usedBatches; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return im.states[static_cast<std::size_t>(im.batches[a].state)].queue <
               im.states[static_cast<std::size_t>(im.batches[b].state)].queue;
    });
    // The sky goes behind the opaque and cutout surfaces after them, where the depth test
    // leaves it only the pixels they do not cover; before them when one of them leaves no
    // depth to test against or asks to be drawn before the opaque queue (a backdrop).
    bool skyFirst = false;
    for (std::size_t i : order) {
        const DrawState& st = im.states[static_cast<std::size_t>(im.batches[i].state)];
        skyFirst = skyFirst || !st.zWrite || st.queue < 2000;
    }
    const Color bg = cam->backgroundColor;
    // The stencil goes with the depth (the ground's shadows mark it).
    glStencilMask(0xFF);
    glClearStencil(0);
    switch (cam->clearFlags) {
        case CameraClearFlags::SolidColor:
            glClearColor(bg.r, bg.g, bg.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            break;
        case CameraClearFlags::Skybox:
            // A sky drawn after the surfaces covers exactly the pixels none of them did: every
            // pixel starts marked and the sky clears the mark of its own (DrawOpaque).
            skyLater = !skyFirst;
            glClearStencil(skyLater ? kSurfaceMark : 0);
            glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            glClearStencil(0);
            if (skyFirst)
                DrawSky(f, false);
            break;
        case CameraClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }
}

/// Opaque and cutout by queue, with the bodies at the start of the opaque queue.
void DrawOpaque(ViewFrame& f) {
    Impl& im = f.im;
    const RenderSettings& settings = f.settings;
    RenderStats& stats = f.stats;
    const View& v = f.v;
    const ShadowView& sv = f.sv;
    Vector4& shadowRect = f.shadowRect;
    int(&scissor)[4] = f.scissor;
    std::vector<std::size_t>& order = f.order;
    bool& skyLater = f.skyLater;
    int& lastState = f.lastState;
    const Vector3 ld = sv.on ? sv.direction : math::Normalized(settings.lightDirection);
    const Vector3 lc = Rgb(settings.lightColor) * settings.lightIntensity;
    const Vector3 as = Rgb(settings.ambientSky), ag = Rgb(settings.ambientGround);
    // A map nothing was cast into this frame is not bound, and the programs that draw the view
    // are the ones that do not look it up: the receivers' look-ups would all fall outside its
    // empty region, and a software rasteriser still pays for the sampler where a branch skips it.
    const bool mapDrawn = sv.on && scissor[2] > 0;
    im.mapVariant = mapDrawn ? 0 : 1;
    const auto variant = static_cast<std::size_t>(im.mapVariant);
    // The sun, the sky's ambient and the shadow map, alike for every program that lights.
    auto setLighting = [&](const Impl::LightingUniforms& u) {
        glUniformMatrix4fv(u.lightViewProj, 1, GL_FALSE, &sv.viewProj[0][0]);
        glUniform1f(u.normalOffset, sv.texel * 1.5f);
        glUniform3fv(u.lightDir, 1, &ld[0]);
        glUniform3fv(u.lightColor, 1, &lc[0]);
        glUniform3fv(u.ambientSky, 1, &as[0]);
        glUniform3fv(u.ambientGround, 1, &ag[0]);
        glUniform1f(u.shadowStrength, sv.on ? settings.shadowStrength : 0.0f);
        glUniform1i(u.shadowMap, 0);
        glUniform4fv(u.shadowRect, 1, &shadowRect[0]);
    };
    // Both lit programs (with and without a texture) get the view's uniforms; each mesh state
    // then binds the one it needs (ApplyState).
    auto useLit = [&] {
        glEnable(GL_CULL_FACE);
        for (std::size_t textured = 2; textured-- > 0;) {
            const Impl::LitUniforms& litU = im.litU[variant][textured];
            glUseProgram(im.lit[variant][textured].Id());
            glUniformMatrix4fv(litU.viewProj, 1, GL_FALSE, &v.viewProj[0][0]);
            glUniform3fv(litU.cameraPos, 1, &v.position[0]);
            setLighting(litU.light);
            if (textured)
                glUniform1i(litU.texture, 1);
        }
        im.litBound = 0;
        lastState = -1;  // the next mesh batch binds its program and sets its state
    };
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mapDrawn ? im.shadowTexture : 0);

    // Bodies (opaque, ray cast): near ones first, which write each pixel's true depth, then
    // the distant ones near to far, whose hidden pixels the depth test rejects unshaded; all
    // before the meshes behind them (the track) so that these skip what the crowd covers.
    auto drawBodies = [&] {
        const Matrix4 invView = glm::inverse(v.viewProj);
        bool drewBodies = false;
        for (std::size_t program = 0; program < kBodyLitPrograms; ++program) {
            const std::size_t count = im.bodies[program].size();
            if (count == 0)
                continue;
            glUseProgram(im.bodyLit[variant][program].Id());
            const Impl::BodyUniforms& u = im.bodyU[variant][program];
            glUniformMatrix4fv(u.invViewProj, 1, GL_FALSE, &invView[0][0]);
            glUniform1f(u.depthBias, 0.0f);
            setLighting(u.light);
            if (!drewBodies) {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
                glDisable(GL_CULL_FACE);
            }
            drewBodies = true;
            if (program < kBodyShapes)
                im.DrawBodies(im.bodyOffset[program], count, stats);
            else
                im.DrawFarBodies(im.bodyOffset[program], count, stats);
            stats.instances += static_cast<long long>(count);
        }
        lastState = -1;  // the next mesh batch sets its state again
    };

    useLit();
    // Small bodies' shadows fall only on a surface's pixels (not on the sky or the void beside
    // the track): the stencil marks them. With the sky still to come every pixel starts marked
    // and the sky unmarks the ones it draws, which are those no surface covers. Otherwise every
    // opaque surface marks its pixels; a software rasteriser then tests the depth of a shader
    // that may discard only after running it (the stencil write waits for the discard), so the
    // crowd's hidden parts and the road under it would be shaded in full.
    const bool skyUnmarks = skyLater;
    if (!skyUnmarks) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, kSurfaceMark, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
    bool drewBodies = false;
    for (std::size_t i : order) {
        const Batch& b = im.batches[i];
        const DrawState& st = im.states[static_cast<std::size_t>(b.state)];
        if (!drewBodies && st.queue >= 2000) {
            drawBodies();
            useLit();
            drewBodies = true;
        }
        if (b.state != lastState)
            im.ApplyState(st);
        lastState = b.state;
        im.DrawMesh(b.mesh, b.offset, b.instances.size(), stats);
        stats.batches++;
        stats.instances += static_cast<long long>(b.instances.size());
    }
    if (!drewBodies) {
        drawBodies();
        useLit();
    }
    glDisable(GL_STENCIL_TEST);
    if (skyUnmarks) {
        // The sky and the shadows below touch no pixel in common, so their order is free.
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        DrawSky(f, true);
        glDisable(GL_STENCIL_TEST);
        useLit();
        lastState = -1;
        skyLater = false;
    }
    if (!im.blobs.empty()) {
        // Small bodies' shadows over what they stand on, each pixel darkened once.
        glUseProgram(im.blob[variant].Id());
        const Impl::BlobUniforms& blobU = im.blobU[variant];
        const Vector3 up(0, 1, 0);
        const float upSun = std::max(0.0f, glm::dot(up, -ld));
        const Vector3 sun = lc * upSun;
        const Vector4 eye = v.orthographic ? Vector4(-v.forward, 0.0f) : Vector4(v.position, 1.0f);
        glUniformMatrix4fv(blobU.viewProj, 1, GL_FALSE, &v.viewProj[0][0]);
        glUniformMatrix4fv(blobU.lightViewProj, 1, GL_FALSE, &sv.viewProj[0][0]);
        glUniform4fv(blobU.eye, 1, &eye[0]);
        glUniform3fv(blobU.ambient, 1, &as[0]);
        glUniform3fv(blobU.sun, 1, &sun[0]);
        glUniform1f(blobU.shadowStrength, settings.shadowStrength);
        glUniform1i(blobU.shadowMap, 0);
        glUniform4fv(blobU.shadowRect, 1, &shadowRect[0]);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ZERO, GL_SRC_COLOR);
        glDepthMask(GL_FALSE);
        glEnable(GL_STENCIL_TEST);
        // Only on a surface's pixels, and each once.
        glStencilMask(0xFF);
        glStencilFunc(GL_EQUAL, kSurfaceMark, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        im.DrawBlobs(stats);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        useLit();
        lastState = -1;
    }
    if (skyLater) {
        DrawSky(f, true);
        useLit();
        lastState = -1;
    }
}

/// Fade and transparent, back to front, in runs of the same mesh and state.
void DrawTransparent(ViewFrame& f) {
    Impl& im = f.im;
    RenderStats& stats = f.stats;
    int& lastState = f.lastState;
    for (std::size_t i = 0; i < im.transparent.size();) {
        std::size_t j = i + 1;
        while (j < im.transparent.size() && im.transparent[j].mesh == im.transparent[i].mesh &&
               im.transparent[j].state == im.transparent[i].state)
            ++j;
        if (im.transparent[i].state != lastState)
            im.ApplyState(im.states[static_cast<std::size_t>(im.transparent[i].state)]);
        lastState = im.transparent[i].state;
        im.DrawMesh(im.transparent[i].mesh, im.transparentOffset + i, j - i, stats);
        stats.batches++;
        stats.instances += static_cast<long long>(j - i);
        i = j;
    }
    glDepthMask(GL_TRUE);
}

/// Particles and world-space canvases.
void DrawWorldOverlays(ViewFrame& f) {
    Impl& im = f.im;
    RenderStats& stats = f.stats;
    Camera* cam = f.cam;
    const View& v = f.v;
    const int w = f.w;
    const int h = f.h;
    im.DrawParticles(*cam, v.viewProj, stats);
    im.DrawCanvases(cam, true, v.viewProj, stats, w, h);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace

void SceneRenderer::OnRender() {
    stats_ = {};
    const std::uint64_t ctx = LiveContextId();
    if (ctx == 0)
        return;
    if (World* world = World::Current())
        world->NoteDrawn();  // animators that cull their bones while nothing draws pose them again
    Impl& im = *impl_;
    if (im.context != ctx) {
        im.Release();
        im.failed = false;
    }
    if (!im.ok) {
        if (im.failed)
            return;
        if (!im.Init(settings_, Font())) {
            Log::Error("the renderer cannot start: its shaders do not build on this GL");
            return;
        }
    }
    const ShadowQuality quality = QualitySettings::GetShadows();
    im.EnsureShadowMap(quality == ShadowQuality::Disable ? 0 : settings_.shadowMapSize);
    if (im.shadowTexture) {
        // Hard shadows compare one texel; soft ones let the sampler blend four comparisons.
        const GLint filter = quality == ShadowQuality::HardOnly ? GL_NEAREST : GL_LINEAR;
        glBindTexture(GL_TEXTURE_2D, im.shadowTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }

    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    const int w = std::max(1, Screen::Width());
    const int h = std::max(1, Screen::Height());

    glFrontFace(GL_CW);
    glCullFace(GL_BACK);

    std::vector<Camera*> cams(Camera::AllCameras().begin(), Camera::AllCameras().end());
    std::stable_sort(cams.begin(), cams.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    if (cams.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        glViewport(0, 0, w, h);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    for (Camera* cam : cams) {
        ViewFrame f(im, settings_, stats_);
        f.cam = cam;
        f.target = target;
        f.w = w;
        f.h = h;
        View& v = f.v;
        v.view = cam->ViewMatrix();
        v.proj = cam->ProjectionMatrix();
        v.viewProj = v.proj * v.view;
        v.planes = cam->FrustumPlanes();
        v.position = cam->GetTransform()->GetPosition();
        v.forward = cam->GetTransform()->Forward();
        v.orthographic = cam->orthographic;
        v.cullingMask = cam->cullingMask;
        v.pixelsPerUnitAt1 =
            cam->orthographic
                ? static_cast<float>(h) / (2.0f * std::max(cam->orthographicSize, 1e-3f))
                : static_cast<float>(h) / (2.0f * std::tan(cam->fieldOfView * 0.5f * math::Deg2Rad));
        f.sv = FitShadow(*cam, v, settings_, im.shadowSize);

        f.collectStart = std::chrono::steady_clock::now();
        CollectView(f);
        UploadView(f);
        DrawShadowMap(f);
        ClearAndSky(f);
        DrawOpaque(f);
        DrawTransparent(f);
        DrawWorldOverlays(f);
    }

    // --- Screen-space canvases over every camera ---
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, w, h);
    im.DrawCanvases(nullptr, false, Matrix4(1), stats_, w, h);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
}

void SceneRenderer::DrawBaselineCubes(const Matrix4& viewProjection, const Matrix4* models, int count,
                                      bool clear) {
    stats_ = {};
    const std::uint64_t ctx = LiveContextId();
    if (ctx == 0 || count < 0)
        return;
    Impl& im = *impl_;
    if (im.context != ctx) {
        im.Release();
        im.failed = false;
    }
    if (!im.ok && (im.failed || !im.Init(settings_, Font())))
        return;
    im.stream.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        im.stream[static_cast<std::size_t>(i)] = {models[i], Vector4(0.9f, 0.5f, 0.2f, 1), Vector4(0)};
    im.Upload(im.stream.data(), im.stream.size() * sizeof(Instance));
    glViewport(0, 0, std::max(1, Screen::Width()), std::max(1, Screen::Height()));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    if (clear) {
        glClearColor(0.2f, 0.3f, 0.45f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glUseProgram(im.flat.Id());
    glUniformMatrix4fv(im.flatViewProj, 1, GL_FALSE, &viewProjection[0][0]);
    im.DrawMesh(MeshIndex(PrimitiveType::Cube, 0), 0, static_cast<std::size_t>(count), stats_);
    stats_.instances = count;
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace engine::gl
