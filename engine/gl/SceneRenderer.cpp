#include "engine/gl/SceneRenderer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/cameras/Camera.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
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

/// Shape code of the body programs and the radius of the unit shape's bounding sphere; false for
/// shapes they do not cast (planes, quads).
bool BodyShape(PrimitiveMesh m, float& code, float& radius) {
    switch (m) {
        case PrimitiveMesh::Capsule:
            code = 0, radius = 1.0f;
            return true;
        case PrimitiveMesh::Sphere:
            code = 1, radius = 0.5f;
            return true;
        case PrimitiveMesh::Cube:
            code = 2, radius = 0.8661f;
            return true;
        case PrimitiveMesh::Cylinder:
            code = 3, radius = 1.1181f;
            return true;
        default:
            return false;
    }
}

enum class Projected { Behind, Outside, Inside };

/// The rectangle in normalised device coordinates that a world box covers, clipped to the view,
/// and its unclipped height. Behind when part of the box is behind the eye (the rectangle would
/// be unbounded), Outside when it misses the view.
Projected ProjectBox(const Matrix4& viewProj, const Vector3& mn, const Vector3& mx, Vector4& rect,
                     float& height) {
    Vector2 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 8; ++i) {
        Vector4 p((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z, 1);
        Vector4 c = viewProj * p;
        if (c.w < 1e-3f)
            return Projected::Behind;
        Vector2 n(c.x / c.w, c.y / c.w);
        lo = glm::min(lo, n);
        hi = glm::max(hi, n);
    }
    height = hi.y - lo.y;
    rect = Vector4(glm::max(lo, Vector2(-1)), glm::min(hi, Vector2(1)));
    return rect.x < rect.z && rect.y < rect.w ? Projected::Inside : Projected::Outside;
}

/// The rectangle in normalised device coordinates that a part's box covers (its model matrix
/// seen through a clip matrix, half extents of its unit shape), clipped to the view, and the
/// nearest and farthest depth of its corners. False when it misses the view or reaches behind the
/// eye.
#if defined(__SSE2__)
// Every part of every body in the view passes here each frame: the eight corners go four at a
// time, each component of four corners in one register. The sums run in the same order as the
// plain code (the same numbers come out).
bool ProjectPart(const Matrix4& clip, const Matrix4& model, const Vector3& half, Vector4& rect,
                 Vector2& depth) {
    auto load = [](const Vector4& v) { return _mm_loadu_ps(&v.x); };
    const __m128 k0 = load(clip[0]), k1 = load(clip[1]), k2 = load(clip[2]), k3 = load(clip[3]);
    // One column of clip * model, as the matrix product sums it.
    auto column = [&](const Vector4& m) {
        __m128 c = _mm_add_ps(_mm_mul_ps(k0, _mm_set1_ps(m.x)), _mm_mul_ps(k1, _mm_set1_ps(m.y)));
        c = _mm_add_ps(c, _mm_mul_ps(k2, _mm_set1_ps(m.z)));
        return _mm_add_ps(c, _mm_mul_ps(k3, _mm_set1_ps(m.w)));
    };
    alignas(16) float ax[4], ay[4], az[4], at[4];
    _mm_store_ps(ax, _mm_mul_ps(column(model[0]), _mm_set1_ps(half.x)));
    _mm_store_ps(ay, _mm_mul_ps(column(model[1]), _mm_set1_ps(half.y)));
    _mm_store_ps(az, _mm_mul_ps(column(model[2]), _mm_set1_ps(half.z)));
    _mm_store_ps(at, column(model[3]));
    // Corner i takes +ax where bit 0 of i is set and -ax where not, ay by bit 1, az by bit 2; a
    // register holds corners 0-3 or 4-7.
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 flipX =
        _mm_castsi128_ps(_mm_set_epi32(0, static_cast<int>(0x80000000u), 0, static_cast<int>(0x80000000u)));
    const __m128 flipY =
        _mm_castsi128_ps(_mm_set_epi32(0, 0, static_cast<int>(0x80000000u), static_cast<int>(0x80000000u)));
    __m128 comp[2][4];
    for (int k = 0; k < 4; ++k) {
        const __m128 base = _mm_add_ps(_mm_add_ps(_mm_set1_ps(at[k]), _mm_xor_ps(_mm_set1_ps(ax[k]), flipX)),
                                       _mm_xor_ps(_mm_set1_ps(ay[k]), flipY));
        const __m128 z = _mm_set1_ps(az[k]);
        comp[0][k] = _mm_add_ps(base, _mm_xor_ps(z, sign));
        comp[1][k] = _mm_add_ps(base, z);
    }
    const __m128 nearW = _mm_set1_ps(1e-3f);
    if (_mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(comp[0][3], nearW), _mm_cmplt_ps(comp[1][3], nearW))) != 0)
        return false;
    __m128 lo[3], hi[3];
    for (int g = 0; g < 2; ++g) {
        const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), comp[g][3]);
        for (int k = 0; k < 3; ++k) {
            const __m128 n = _mm_mul_ps(comp[g][k], inv);
            lo[k] = g == 0 ? n : _mm_min_ps(lo[k], n);
            hi[k] = g == 0 ? n : _mm_max_ps(hi[k], n);
        }
    }
    auto least = [](__m128 v) {
        v = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_cvtss_f32(_mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1))));
    };
    auto most = [](__m128 v) {
        v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_cvtss_f32(_mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1))));
    };
    const float zmin = least(lo[2]), zmax = most(hi[2]);
    rect = Vector4(std::max(least(lo[0]), -1.0f), std::max(least(lo[1]), -1.0f), std::min(most(hi[0]), 1.0f),
                   std::min(most(hi[1]), 1.0f));
    depth = Vector2(zmin, std::min(zmax, 1.0f));
    return rect.x < rect.z && rect.y < rect.w && zmax > -1.0f && zmin < 1.0f;
}
#else
bool ProjectPart(const Matrix4& viewProj, const Matrix4& model, const Vector3& half, Vector4& rect,
                 Vector2& depth) {
    const Matrix4 clip = viewProj * model;
    const Vector4 ax = clip[0] * half.x, ay = clip[1] * half.y, az = clip[2] * half.z;
    Vector2 lo(1e30f), hi(-1e30f);
    float zmin = 1e30f, zmax = -1e30f;
    for (int i = 0; i < 8; ++i) {
        const Vector4 c = clip[3] + ((i & 1) ? ax : -ax) + ((i & 2) ? ay : -ay) + ((i & 4) ? az : -az);
        if (c.w < 1e-3f)
            return false;
        const float inv = 1.0f / c.w;
        const Vector2 n(c.x * inv, c.y * inv);
        lo = glm::min(lo, n);
        hi = glm::max(hi, n);
        zmin = std::min(zmin, c.z * inv);
        zmax = std::max(zmax, c.z * inv);
    }
    rect = Vector4(glm::max(lo, Vector2(-1)), glm::min(hi, Vector2(1)));
    depth = Vector2(zmin, std::min(zmax, 1.0f));
    return rect.x < rect.z && rect.y < rect.w && zmax > -1.0f && zmin < 1.0f;
}
#endif

// Bodies smaller than this on the screen (pixels tall) are drawn coarser: the limbs' two
// capsules as one, parts of a pixel or two left out.
constexpr float kCoarseBodyPixels = 40.0f;
constexpr float kSmallestPartPixels = 3.0f;
// Bodies smaller than this are drawn as their round parts on one capsule around the rest.
constexpr float kTinyBodyPixels = 30.0f;
// Bodies smaller than this cast one capsule onto the ground rather than each part into the shadow
// map.
constexpr float kCapsuleShadowPixels = 80.0f;
// The stencil value of a pixel an opaque surface covers in this view; a small body's shadow
// raises it by one where it darkens the pixel.
constexpr GLint kSurfaceMark = 1;
// That capsule's shadow is narrower than the capsule: arms and legs apart let light between them.
constexpr float kBlobShadowWidth = 0.75f;
// Collecting a crowd's bodies takes a good share of the frame's time on the thread that then
// submits the draws, while a software rasteriser's threads wait for them: from this many bodies
// on, a few more threads collect them (RenderSettings::collectThreads), in runs of this many.
constexpr std::size_t kBodiesForLanes = 128;
constexpr std::size_t kBodiesPerRun = 32;

/// The ends of a capsule part's axis and its radius (its unit shape: axis from y -0.5 to 0.5,
/// radius 0.5).
void CapsuleAxis(const Matrix4& m, Vector3& a, Vector3& b, float& radius) {
    a = Vector3(m * Vector4(0, -0.5f, 0, 1));
    b = Vector3(m * Vector4(0, 0.5f, 0, 1));
    radius = 0.25f * (glm::length(Vector3(m[0])) + glm::length(Vector3(m[2])));
}

/// The model matrix of the unit capsule stretched over the axis a-b with this radius (its caps
/// then stretch along, which a distant body does not show).
Matrix4 CapsuleOver(const Vector3& a, const Vector3& b, float radius, const Vector3& side) {
    Vector3 y = b - a;
    const float length = glm::length(y);
    y = length > 1e-6f ? y / length : Vector3(0, 1, 0);
    Vector3 x = side - y * glm::dot(side, y);
    if (glm::dot(x, x) < 1e-8f)
        x = std::abs(y.x) < 0.9f ? glm::cross(y, Vector3(1, 0, 0)) : glm::cross(y, Vector3(0, 0, 1));
    x = glm::normalize(x);
    const Vector3 z = glm::cross(x, y);
    const float tall = 0.5f * length + radius;
    Matrix4 m(1);
    m[0] = Vector4(x * (2.0f * radius), 0);
    m[1] = Vector4(y * tall, 0);
    m[2] = Vector4(z * (2.0f * radius), 0);
    m[3] = Vector4((a + b) * 0.5f, 1);
    return m;
}

/// Half the extent of a part's box along the world's axes.
Vector3 PartReach(const Matrix4& m, int shape) {
    return glm::abs(Vector3(m[0])) * 0.5f +
           glm::abs(Vector3(m[1])) * (shape == 0 || shape == 3 ? 1.0f : 0.5f) +
           glm::abs(Vector3(m[2])) * 0.5f;
}

/// The larger radius of a round part across its axis.
float PartRadius(const Matrix4& m) {
    return 0.5f * std::max(glm::length(Vector3(m[0])), glm::length(Vector3(m[2])));
}

/// A capsule along the longest side of a box, as thick as the body's thickest part (radius
/// `thickest`) where the box's other sides leave room.
int LongestAxis(const Vector3& size) {
    return size.y >= size.x && size.y >= size.z ? 1 : size.x >= size.z ? 0 : 2;
}

/// (Along `axis` where one is given.) The ends of its axis and its radius.
int EnclosingAxis(const Vector3& mn, const Vector3& mx, float thickest, Vector3& a, Vector3& b, float& radius,
                  int axis = -1) {
    const Vector3 size = mx - mn, c = (mn + mx) * 0.5f;
    if (axis < 0)
        axis = LongestAxis(size);
    const float across = 0.5f * (size[(axis + 1) % 3] + size[(axis + 2) % 3]);
    radius = std::max(1e-4f, std::min(thickest, 0.5f * across));
    Vector3 dir(0);
    dir[axis] = std::max(0.0f, 0.5f * size[axis] - radius);
    a = c - dir;
    b = c + dir;
    return axis;
}

/// The same capsule as a model matrix.
Matrix4 EnclosingCapsule(const Vector3& mn, const Vector3& mx, float thickest, int axis = -1) {
    Vector3 a, b;
    float radius = 0;
    axis = EnclosingAxis(mn, mx, thickest, a, b, radius, axis);
    return CapsuleOver(a, b, radius, axis == 0 ? Vector3(0, 0, 1) : Vector3(1, 0, 0));
}

/// Joins each capsule whose bone's parent carries a capsule with no other capsule child (a
/// forearm to its upper arm, a shin to its thigh) into one capsule over both, which takes the
/// parent's place; the child is marked merged. Every part has a live bone. `capsules` is scratch:
/// the capsules' bones side by side, which each capsule's look for its parent and siblings walks.
void MergeLimbs(std::vector<SceneRenderer::Impl::BodyPartPose>& parts,
                std::vector<SceneRenderer::Impl::LimbBone>& capsules) {
    capsules.clear();
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].shape == 0)
            capsules.push_back({parts[i].bone, parts[i].parentBone, static_cast<std::uint32_t>(i)});
    for (const SceneRenderer::Impl::LimbBone& limb : capsules) {
        auto& child = parts[limb.part];
        if (child.merged)
            continue;
        const Transform* parentBone = limb.parent;
        std::size_t parent = parts.size();
        int siblings = 0;
        for (const SceneRenderer::Impl::LimbBone& other : capsules) {
            if (other.bone == parentBone && other.part != limb.part)
                parent = other.part;
            if (other.parent == parentBone)
                ++siblings;
        }
        if (parent == parts.size() || siblings != 1 || parts[parent].merged || parts[parent].grown)
            continue;
        Vector3 pa, pb, ca, cb;
        float pr = 0, cr = 0;
        CapsuleAxis(parts[parent].model, pa, pb, pr);
        CapsuleAxis(child.model, ca, cb, cr);
        // The two ends farthest apart span the limb.
        const Vector3 ends[4] = {pa, pb, ca, cb};
        Vector3 a = pa, b = cb;
        float best = -1;
        for (int p = 0; p < 2; ++p)
            for (int q = 2; q < 4; ++q)
                if (const float d = glm::dot(ends[p] - ends[q], ends[p] - ends[q]); d > best)
                    best = d, a = ends[p], b = ends[q];
        parts[parent].model = CapsuleOver(a, b, 0.5f * (pr + cr), Vector3(parts[parent].model[0]));
        parts[parent].grown = true;  // takes no further child
        child.merged = true;
    }
}

/// The first three rows of a part's world-to-local matrix. A part's matrix is a rotation times a
/// scale along its own axes (orthogonal columns) unless a parent scales unevenly across a turned
/// bone; such a matrix's inverse takes the columns over their squared lengths, others the full
/// inverse.
void InverseRows(const Matrix4& m, Vector4& row0, Vector4& row1, Vector4& row2) {
    const Vector3 c0(m[0]), c1(m[1]), c2(m[2]), t(m[3]);
    const float l0 = glm::dot(c0, c0), l1 = glm::dot(c1, c1), l2 = glm::dot(c2, c2);
    const float tolerance = 1e-8f;
    const float d01 = glm::dot(c0, c1), d02 = glm::dot(c0, c2), d12 = glm::dot(c1, c2);
    if (l0 > 1e-20f && l1 > 1e-20f && l2 > 1e-20f && d01 * d01 <= tolerance * l0 * l1 &&
        d02 * d02 <= tolerance * l0 * l2 && d12 * d12 <= tolerance * l1 * l2 && m[0][3] == 0 &&
        m[1][3] == 0 && m[2][3] == 0 && m[3][3] == 1) {
        const Vector3 r0 = c0 / l0, r1 = c1 / l1, r2 = c2 / l2;
        row0 = Vector4(r0, -glm::dot(r0, t));
        row1 = Vector4(r1, -glm::dot(r1, t));
        row2 = Vector4(r2, -glm::dot(r2, t));
        return;
    }
    const Matrix4 inv = glm::inverse(m);
    row0 = Vector4(inv[0][0], inv[1][0], inv[2][0], inv[3][0]);
    row1 = Vector4(inv[0][1], inv[1][1], inv[2][1], inv[3][1]);
    row2 = Vector4(inv[0][2], inv[1][2], inv[2][2], inv[3][2]);
}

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

/// A big crowd's renderers, their objects, parts and bones lie scattered over the heap, and the
/// loop over them reads each through the one before: a renderer, then its part list, then each
/// part's bone. Asking for each a few renderers ahead, one level a step nearer than the one it is
/// read through, overlaps the misses of several bodies instead of taking them one after another.
/// A prefetch reads nothing, so one of memory freed meanwhile is harmless.
void PrefetchAhead(const std::vector<engine::Renderer*>& renderers, std::size_t i) {
    constexpr std::size_t kObject = 8, kOwner = 4, kPose = 2;
    if (i + kObject < renderers.size())
        PrefetchBytes(renderers[i + kObject], sizeof(BodyRenderer));
    if (i + kOwner < renderers.size())
        PrefetchBytes(renderers[i + kOwner]->GetGameObject(), sizeof(GameObject));
    if (i + kPose < renderers.size())
        if (const Transform* t = renderers[i + kPose]->GetTransform())
            t->PrefetchPose();
}

/// The same for the bodies a lane collects: their part lists, then their bones.
void PrefetchJobs(const std::vector<SceneRenderer::Impl::BodyJob>& jobs, std::size_t j, std::size_t end) {
    constexpr std::size_t kParts = 4, kBones = 2;
    if (j + kParts < end) {
        const BodyRenderer* body = jobs[j + kParts].body;
        PrefetchBytes(body->parts.data(), body->parts.size() * sizeof(BodyPart));
    }
    if (j + kBones < end)
        for (const BodyPart& part : jobs[j + kBones].body->parts)
            if (const Transform* bone = part.bone.Raw())
                bone->PrefetchPose();
}

/// Whether every bone of the body lies below its own transform (or is it).
bool BonesBelow(const BodyRenderer& body) {
    const Transform* top = body.GetTransform();
    for (const BodyPart& part : body.parts) {
        const Transform* t = part.bone.Get();
        while (t && t != top)
            t = t->GetParent();
        if (!t && part.bone)
            return false;
    }
    return true;
}

/// Marks for collection on the caller's thread every body with another body below it: the two
/// may share the transforms between them.
void MarkBodiesAbove(std::vector<SceneRenderer::Impl::BodyJob>& jobs,
                     std::unordered_set<const Transform*>& above) {
    // Every transform above a body, each looked at once: a walk stops where an earlier one passed.
    above.clear();
    for (const SceneRenderer::Impl::BodyJob& job : jobs)
        for (const Transform* t = job.body->GetTransform()->GetParent(); t && above.insert(t).second;
             t = t->GetParent()) {
        }
    for (SceneRenderer::Impl::BodyJob& job : jobs)
        if (above.count(job.body->GetTransform()))
            job.serial = true;
}

bool SphereInside(const std::array<Vector4, 6>& planes, const Vector3& c, float r) {
    for (const Vector4& p : planes)
        if (glm::dot(Vector3(p), c) + p.w < -r)
            return false;
    return true;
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
    if (!lit.Build("lit", shaders::kLitVertex, std::string(shaders::kLighting) + shaders::kLitFragment) ||
        !shadow.Build("shadow", shaders::kShadowVertex, shaders::kShadowFragment) ||
        !flat.Build("flat", shaders::kFlatVertex, shaders::kFlatFragment) ||
        !sky.Build("sky", shaders::kSkyVertex, shaders::kSkyFragment) ||
        !particle.Build("particle", shaders::kParticleVertex, shaders::kParticleFragment) ||
        !ui.Build("ui", shaders::kUiVertex, shaders::kUiFragment) ||
        !blob.Build("blob shadow", shaders::kBlobVertex,
                    std::string(shaders::kLighting) + shaders::kBlobFragment))
        return false;
    auto uniforms = [](const ShaderProgram& p) {
        return BodyUniforms{
            p.Uniform("uInvViewProj"),  p.Uniform("uDepthBias"),     p.Uniform("uLightViewProj"),
            p.Uniform("uNormalOffset"), p.Uniform("uLightDir"),      p.Uniform("uLightColor"),
            p.Uniform("uAmbientSky"),   p.Uniform("uAmbientGround"), p.Uniform("uShadowStrength"),
            p.Uniform("uShadowMap"),    p.Uniform("uShadowRect")};
    };
    for (int program = 0; program < kBodyLitPrograms; ++program) {
        const int shape = program % kBodyShapes;
        const std::string define = "#define SHAPE " + std::to_string(shape) + "\n" +
                                   (program >= kBodyShapes ? "#define FAR_BODY 1\n" : "");
        const auto i = static_cast<std::size_t>(program);
        if (!bodyLit[i].Build("body", (define + shaders::kBodyVertex).c_str(),
                              define + shaders::kLighting + shaders::kBodyFragment))
            return false;
        bodyU[i] = uniforms(bodyLit[i]);
        if (program >= kBodyShapes)
            continue;
        if (!bodyShadow[i].Build("body shadow",
                                 ("#define SHADOW_PASS 1\n" + define + shaders::kBodyVertex).c_str(),
                                 "#define SHADOW_PASS 1\n" + define + shaders::kBodyFragment))
            return false;
        bodyShadowU[i] = uniforms(bodyShadow[i]);
    }
    litU = {lit.Uniform("uViewProj"),      lit.Uniform("uLightViewProj"), lit.Uniform("uNormalOffset"),
            lit.Uniform("uLightDir"),      lit.Uniform("uLightColor"),    lit.Uniform("uAmbientSky"),
            lit.Uniform("uAmbientGround"), lit.Uniform("uCameraPos"),     lit.Uniform("uShadowStrength"),
            lit.Uniform("uShadowMap"),     lit.Uniform("uShadowRect"),    lit.Uniform("uTexture"),
            lit.Uniform("uUseTexture"),    lit.Uniform("uAlphaCutoff")};
    blobU = {blob.Uniform("uViewProj"),  blob.Uniform("uLightViewProj"), blob.Uniform("uEye"),
             blob.Uniform("uAmbient"),   blob.Uniform("uSun"),           blob.Uniform("uShadowStrength"),
             blob.Uniform("uShadowMap"), blob.Uniform("uShadowRect")};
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

    glGenVertexArrays(1, &emptyVao);
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    const std::uint8_t px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    defaultFont = &font;
    fontTexture = font.IsLoaded() ? UploadFontTexture(font) : 0;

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

    EnsureShadowMap(s.shadowMapSize);
    failed = false;
    ok = true;
    return true;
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
    lit.Release();
    shadow.Release();
    flat.Release();
    sky.Release();
    particle.Release();
    ui.Release();
    blob.Release();
    for (ShaderProgram& p : bodyLit)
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
    glUniform1f(litU.alphaCutoff, s.cutoff);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, s.texture ? s.texture : white);
    glUniform1f(litU.useTexture, s.texture ? 1.0f : 0.0f);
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
        View v;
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
        const ShadowView sv = FitShadow(*cam, v, settings_, im.shadowSize);

        const auto collectStart = std::chrono::steady_clock::now();
        // --- Collect: batches for the view, batches for the shadow map, transparent items. ---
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
        std::size_t usedBatches = 0, usedShadow = 0;
        // What the frame's casters cover of the shadow map (light NDC x0, y0, x1, y1).
        Vector4 casters(1e30f, 1e30f, -1e30f, -1e30f);
        // Bodies taller than this share of the screen are drawn as meshes (the ray cast's cost
        // grows with the pixels it covers).
        const float maxImpostorHeight = 0.5f;

        auto batchFor = [&](std::vector<Batch>& list, std::unordered_map<std::uint64_t, int>& index,
                            std::size_t& used, int mesh, int state) -> std::vector<Instance>& {
            const std::uint64_t key =
                static_cast<std::uint64_t>(mesh) << 32 | static_cast<std::uint32_t>(state);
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

        // A body as one ray-cast rectangle a part in the view and one in the shadow map. False
        // when it must be drawn as meshes instead (a shape the ray cast lacks, too close to the
        // eye, too large on the screen).
        auto impostor = [&](Impl::BodyRun& out, const BodyRenderer& body, const Vector4& color,
                            const Vector4& params, bool casts) -> bool {
            out.parts.clear();
            Vector3 mn(1e30f), mx(-1e30f);    // over the parts' bounding spheres
            Vector3 bmn(1e30f), bmx(-1e30f);  // over the parts' boxes, tighter
            Vector3 lmn(1e30f), lmx(-1e30f);  // over the boxes of the parts other than spheres
            float thickest = 0;               // the largest radius of a round part
            for (const BodyPart& part : body.parts) {
                const Transform* bone = part.bone.Get();
                if (!bone)
                    continue;
                float code = 0, localRadius = 0;
                if (!BodyShape(part.shape, code, localRadius))
                    return false;
                const Matrix4 m = part.Matrix(*bone);
                const float scale = std::sqrt(
                    std::max({glm::dot(Vector3(m[0]), Vector3(m[0])), glm::dot(Vector3(m[1]), Vector3(m[1])),
                              glm::dot(Vector3(m[2]), Vector3(m[2]))}));
                const float radius = localRadius * scale;
                const Vector3 c(m[3]);
                mn = glm::min(mn, c - Vector3(radius));
                mx = glm::max(mx, c + Vector3(radius));
                const Vector3 reachOut = PartReach(m, static_cast<int>(code));
                bmn = glm::min(bmn, c - reachOut);
                bmx = glm::max(bmx, c + reachOut);
                if (code != 2)
                    thickest = std::max(thickest, PartRadius(m));
                if (code != 1) {
                    lmn = glm::min(lmn, c - reachOut);
                    lmx = glm::max(lmx, c + reachOut);
                }
                out.parts.push_back({m, static_cast<int>(code), bone, bone->GetParent(), false, false});
            }
            if (out.parts.empty())
                return true;
            const Vector3 centre = (mn + mx) * 0.5f;
            const float reach = glm::length(mx - centre);
            const bool inView = SphereInside(v.planes, centre, reach);
            // The body's height on the screen in pixels (its longest side), as far as the distance
            // tells it.
            const Vector3 extent = bmx - bmn;
            const float pixels = std::max({extent.x, extent.y, extent.z}) *
                                 v.PixelsPerUnit(glm::dot(centre - v.position, v.forward));
            if (inView) {
                Vector4 rect;
                float height = 0;
                const Projected p = ProjectBox(v.viewProj, mn, mx, rect, height);
                // Every part lies in the body's box: none reaches behind the eye when it does not.
                if (p == Projected::Behind || height > 2.0f * maxImpostorHeight)
                    return false;
            }
            const bool inShadow = casts && sv.Casts(centre, reach);
            const bool coarse = pixels < kCoarseBodyPixels;
            const bool tiny = inView && pixels < kTinyBodyPixels;
            if (coarse)
                MergeLimbs(out.parts, out.limbs);
            auto put = [&](std::vector<BodyInstance>* lists, const Matrix4& clip, const Matrix4& model,
                           int shape, const Vector4& color, const Vector4& params, bool view) {
                const Vector3 half(0.5f, shape == 0 || shape == 3 ? 1.0f : 0.5f, 0.5f);
                Vector4 rect;
                Vector2 depth;
                if (!ProjectPart(clip, model, half, rect, depth))
                    return false;
                const float rw = (rect.z - rect.x) * 0.5f * static_cast<float>(w);
                const float rh = (rect.w - rect.y) * 0.5f * static_cast<float>(h);
                // A distant body leaves out the parts that would cover a pixel or two (feet).
                if (view && coarse && !tiny && std::max(rw, rh) < kSmallestPartPixels)
                    return false;
                Vector4 row0, row1, row2;
                InverseRows(model, row0, row1, row2);
                // A distant body's parts go to the programs that draw them at their nearest depth
                // (kept off the near plane, which would clip them).
                const bool far = view && coarse;
                const int list = far ? shape + kBodyShapes : shape;
                // Its sunward side: as far from its centre toward the light as its box reaches,
                // and the normal offset the per-pixel look-ups take.
                Vector3 sun(model[3]);
                if (far)
                    sun -= sv.direction *
                           (glm::dot(PartReach(model, shape), glm::abs(sv.direction)) + 0.75f * sv.texel);
                lists[static_cast<std::size_t>(list)].push_back(
                    {rect, row0, row1, row2, color, params, std::max(depth.x, -0.9999f), sun});
                if (view)
                    out.pixels += static_cast<long long>(rw * rh);
                else
                    out.casters =
                        Vector4(glm::min(Vector2(out.casters), Vector2(rect)),
                                glm::max(Vector2(out.casters.z, out.casters.w), Vector2(rect.z, rect.w)));
                return true;
            };
            bool counted = false;
            if (tiny && lmn.x <= lmx.x) {
                // Tiny: its round parts (a head) and the rest as two capsules, one around the parts
                // of each half of its length (a trunk with arms, legs), each as thick as its
                // thickest part and not much thinner than the body's (legs apart read as one).
                const int axis = LongestAxis(lmx - lmn);
                const float middle = 0.5f * (lmn[axis] + lmx[axis]);
                Vector3 hmn[2] = {Vector3(1e30f), Vector3(1e30f)},
                        hmx[2] = {Vector3(-1e30f), Vector3(-1e30f)};
                float thick[2] = {0, 0};
                for (const Impl::BodyPartPose& part : out.parts) {
                    const Matrix4& m = part.model;
                    if (part.shape == 1) {
                        put(out.bodies.data(), v.viewProj, m, 1, color, params, true);
                        continue;
                    }
                    const Vector3 c(m[3]);
                    const int half = c[axis] >= middle ? 1 : 0;
                    const Vector3 out = PartReach(m, part.shape);
                    hmn[half] = glm::min(hmn[half], c - out);
                    hmx[half] = glm::max(hmx[half], c + out);
                    if (part.shape != 2)
                        thick[half] = std::max(thick[half], PartRadius(m));
                }
                for (int half = 0; half < 2; ++half)
                    if (hmn[half].x <= hmx[half].x)
                        put(out.bodies.data(), v.viewProj,
                            EnclosingCapsule(hmn[half], hmx[half], std::max(thick[half], 0.6f * thickest),
                                             axis),
                            0, color, params, true);
                out.drawn++;
            } else if (inView)
                for (const Impl::BodyPartPose& part : out.parts)
                    if (!part.merged &&
                        put(out.bodies.data(), v.viewProj, part.model, part.shape, color, params, true) &&
                        !counted) {
                        out.drawn++;
                        counted = true;
                    }
            if (inShadow) {
                if (pixels < kCapsuleShadowPixels) {
                    // Small on the screen, the body casts one capsule around its parts onto the
                    // ground at its feet, drawn in the view: the shadow map is left to the track
                    // and the near bodies, and a crowd far off leaves it empty (another pass
                    // over the map's pixels and another hand-over between the rasteriser's
                    // threads each frame).
                    Vector3 a, b;
                    float radius = 0;
                    EnclosingAxis(bmn, bmx, thickest, a, b, radius);
                    if (Impl::PushBlob(out.blobs, a, b, kBlobShadowWidth * radius, bmn.y, sv.direction,
                                       v.planes))
                        out.shadows++;
                } else {
                    for (const Impl::BodyPartPose& part : out.parts)
                        if (!part.merged)
                            put(out.shadowBodies.data(), sv.viewProj, part.model, part.shape, color, params,
                                false);
                }
            }
            return true;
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
                add(t, m, radius, look, r->castShadows, glm::dot(Vector3(m[3]) - v.position, v.forward),
                    nullptr);
            } else if (auto* sprite = dynamic_cast<SpriteRenderer*>(r)) {
                const Matrix4 m =
                    r->GetTransform()->LocalToWorld() * glm::scale(Matrix4(1), Vector3(sprite->size, 1.0f));
                add(PrimitiveType::Quad, m, MatrixRadius(m), look, r->castShadows,
                    glm::dot(Vector3(m[3]) - v.position, v.forward), &sprite->color);
            }
        }

        // The bodies, on threads of their own when there is a crowd: the list is cut into runs
        // collected into lists of their own, which the threads take in turn as they come (the
        // first from this thread), and the runs' lists are joined in their order, so the frame's
        // lists are the same whichever thread took which run. A run recomputes only bones below
        // its bodies' transforms (brought up to date above); a body whose bones lie elsewhere or
        // with another body below it is left to this thread, after the runs, so that no transform
        // is recomputed by two threads.
        const std::size_t jobs = im.bodyJobs.size();
        std::size_t runs = 1, lanes = 1;
        if (const int extra = LanePool::ExtraThreadsFor(settings_.collectThreads);
            extra > 0 && jobs >= kBodiesForLanes) {
            if (!im.pool || im.pool->Lanes() != extra + 1)
                im.pool = std::make_unique<LanePool>(extra);
            lanes = static_cast<std::size_t>(im.pool->Lanes());
            runs = (jobs + kBodiesPerRun - 1) / kBodiesPerRun;
        }
        if (im.bodyRuns.size() < runs)
            im.bodyRuns.resize(runs);
        for (std::size_t k = 0; k < runs; ++k) {
            Impl::BodyRun& run = im.bodyRuns[k];
            for (auto& list : run.bodies)
                list.clear();
            for (auto& list : run.shadowBodies)
                list.clear();
            run.blobs.clear();
            run.drawn = 0;
            run.pixels = run.shadows = 0;
            run.casters = Vector4(1e30f, 1e30f, -1e30f, -1e30f);
        }
        if (runs > 1)
            MarkBodiesAbove(im.bodyJobs, im.bodyAncestors);
        auto collect = [&](Impl::BodyRun& run, Impl::BodyJob& job) {
            job.meshes = !impostor(run, *job.body, job.color, job.params, job.casts);
        };
        std::atomic<std::size_t> nextRun{0};
        auto lane = [&](int) {
            for (std::size_t k; (k = nextRun.fetch_add(1, std::memory_order_relaxed)) < runs;) {
                Impl::BodyRun& run = im.bodyRuns[k];
                const std::size_t first = jobs * k / runs, last = jobs * (k + 1) / runs;
                for (std::size_t j = first; j < last; ++j) {
                    PrefetchJobs(im.bodyJobs, j, last);
                    Impl::BodyJob& job = im.bodyJobs[j];
                    if (job.serial || (runs > 1 && !BonesBelow(*job.body))) {
                        job.serial = true;
                        continue;
                    }
                    collect(run, job);
                }
            }
        };
        if (runs > 1)
            im.pool->Run(static_cast<int>(std::min(lanes, runs)), lane);
        else
            lane(0);
        for (Impl::BodyJob& job : im.bodyJobs)
            if (job.serial)
                collect(im.bodyRuns[0], job);
        for (std::size_t k = 0; k < runs; ++k) {
            Impl::BodyRun& run = im.bodyRuns[k];
            // The first run's lists become the frame's (their storage changes places).
            auto take = [k](auto& into, auto& from) {
                if (k == 0)
                    std::swap(into, from);
                else
                    into.insert(into.end(), from.begin(), from.end());
            };
            for (std::size_t i = 0; i < im.bodies.size(); ++i)
                take(im.bodies[i], run.bodies[i]);
            for (std::size_t i = 0; i < im.shadowBodies.size(); ++i)
                take(im.shadowBodies[i], run.shadowBodies[i]);
            take(im.blobs, run.blobs);
            stats_.bodies += run.drawn;
            stats_.bodyPixels += run.pixels;
            stats_.shadowInstances += run.shadows;
            casters = Vector4(glm::min(Vector2(casters), Vector2(run.casters)),
                              glm::max(Vector2(casters.z, casters.w), Vector2(run.casters.z, run.casters.w)));
        }
        for (const Impl::BodyJob& job : im.bodyJobs)
            if (job.meshes)
                bodyAsMeshes(*job.body, lookOf(job.body->DrawMaterial().get(), job.body->receiveShadows),
                             job.body->castShadows);

        // --- Upload: view batches, then transparent items, then shadow batches. ---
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
            stats_.shadowInstances += static_cast<long long>(im.shadowBatches[i].instances.size());
        }
        im.Upload(im.stream.data(), im.stream.size() * sizeof(Instance));
        im.UploadBodies();
        stats_.collectMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - collectStart)
                .count();

        // --- Shadow map ---
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);  // the shadow map is the target now, not a source
        // Only the texels the casters cover are cleared and drawn, with a margin of two for the
        // sampler's blend at the edge; receivers look up the map inside that region less one texel
        // and are lit outside it.
        Vector4 shadowRect(1, 1, 0, 0);  // texture coordinates; empty
        int scissor[4] = {0, 0, 0, 0};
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
                            im.shadowBatches[i].instances.size(), stats_);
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
                im.DrawBodies(im.shadowBodyOffset[shape], count, stats_);
                stats_.shadowInstances += static_cast<long long>(count);
            }
            glDisable(GL_SCISSOR_TEST);
        }

        // --- Clear and sky ---
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        glViewport(0, 0, w, h);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        std::vector<std::size_t> order(usedBatches);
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
        auto drawSky = [&](bool depthTest) {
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
            const Vector3 top = Rgb(settings_.skyTop), hor = Rgb(settings_.skyHorizon),
                          gnd = Rgb(settings_.skyGround);
            glUniform3fv(im.skyTop, 1, &top[0]);
            glUniform3fv(im.skyHorizon, 1, &hor[0]);
            glUniform3fv(im.skyGround, 1, &gnd[0]);
            glBindVertexArray(im.emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            stats_.drawCalls++;
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
        };
        const Color bg = cam->backgroundColor;
        bool skyLater = false;
        // The stencil goes with the depth (the ground's shadows mark it).
        glStencilMask(0xFF);
        switch (cam->clearFlags) {
            case CameraClearFlags::SolidColor:
                glClearColor(bg.r, bg.g, bg.b, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
                break;
            case CameraClearFlags::Skybox:
                glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
                if (skyFirst)
                    drawSky(false);
                else
                    skyLater = true;
                break;
            case CameraClearFlags::Depth:
                glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
                break;
            case CameraClearFlags::Nothing:
                break;
        }

        // --- Opaque and cutout by queue, with the bodies at the start of the opaque queue ---
        const Vector3 ld = sv.on ? sv.direction : math::Normalized(settings_.lightDirection);
        const Vector3 lc = Rgb(settings_.lightColor) * settings_.lightIntensity;
        const Vector3 as = Rgb(settings_.ambientSky), ag = Rgb(settings_.ambientGround);
        auto useLit = [&] {
            glEnable(GL_CULL_FACE);
            glUseProgram(im.lit.Id());
            glUniformMatrix4fv(im.litU.viewProj, 1, GL_FALSE, &v.viewProj[0][0]);
            glUniformMatrix4fv(im.litU.lightViewProj, 1, GL_FALSE, &sv.viewProj[0][0]);
            glUniform1f(im.litU.normalOffset, sv.texel * 1.5f);
            glUniform3fv(im.litU.lightDir, 1, &ld[0]);
            glUniform3fv(im.litU.lightColor, 1, &lc[0]);
            glUniform3fv(im.litU.ambientSky, 1, &as[0]);
            glUniform3fv(im.litU.ambientGround, 1, &ag[0]);
            glUniform3fv(im.litU.cameraPos, 1, &v.position[0]);
            glUniform1f(im.litU.shadowStrength, sv.on ? settings_.shadowStrength : 0.0f);
            glUniform1i(im.litU.shadowMap, 0);
            glUniform4fv(im.litU.shadowRect, 1, &shadowRect[0]);
            glUniform1i(im.litU.texture, 1);
        };
        glActiveTexture(GL_TEXTURE0);
        // A map nothing was cast into this frame is not bound: the receivers' look-ups all fall
        // outside its empty region, and a software rasteriser still pays for the sampler where a
        // branch skips it.
        const bool mapDrawn = sv.on && scissor[2] > 0;
        glBindTexture(GL_TEXTURE_2D, mapDrawn ? im.shadowTexture : 0);
        int lastState = -1;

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
                glUseProgram(im.bodyLit[program].Id());
                const Impl::BodyUniforms& u = im.bodyU[program];
                glUniformMatrix4fv(u.invViewProj, 1, GL_FALSE, &invView[0][0]);
                glUniform1f(u.depthBias, 0.0f);
                glUniformMatrix4fv(u.lightViewProj, 1, GL_FALSE, &sv.viewProj[0][0]);
                glUniform1f(u.normalOffset, sv.texel * 1.5f);
                glUniform3fv(u.lightDir, 1, &ld[0]);
                glUniform3fv(u.lightColor, 1, &lc[0]);
                glUniform3fv(u.ambientSky, 1, &as[0]);
                glUniform3fv(u.ambientGround, 1, &ag[0]);
                glUniform1f(u.shadowStrength, sv.on ? settings_.shadowStrength : 0.0f);
                glUniform1i(u.shadowMap, 0);
                glUniform4fv(u.shadowRect, 1, &shadowRect[0]);
                if (!drewBodies) {
                    glDisable(GL_BLEND);
                    glDepthMask(GL_TRUE);
                    glDisable(GL_CULL_FACE);
                }
                drewBodies = true;
                if (program < kBodyShapes)
                    im.DrawBodies(im.bodyOffset[program], count, stats_);
                else
                    im.DrawFarBodies(im.bodyOffset[program], count, stats_);
                stats_.instances += static_cast<long long>(count);
            }
            lastState = -1;  // the next mesh batch sets its state again
        };

        useLit();
        // Every opaque surface marks its pixels, so that small bodies' shadows fall only on
        // something (not on the sky or the void beside the track).
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, kSurfaceMark, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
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
            im.DrawMesh(b.mesh, b.offset, b.instances.size(), stats_);
            stats_.batches++;
            stats_.instances += static_cast<long long>(b.instances.size());
        }
        if (!drewBodies) {
            drawBodies();
            useLit();
        }
        glDisable(GL_STENCIL_TEST);
        if (!im.blobs.empty()) {
            // Small bodies' shadows over what they stand on, each pixel darkened once.
            glUseProgram(im.blob.Id());
            const Vector3 up(0, 1, 0);
            const float upSun = std::max(0.0f, glm::dot(up, -ld));
            const Vector3 sun = lc * upSun;
            const Vector4 eye = v.orthographic ? Vector4(-v.forward, 0.0f) : Vector4(v.position, 1.0f);
            glUniformMatrix4fv(im.blobU.viewProj, 1, GL_FALSE, &v.viewProj[0][0]);
            glUniformMatrix4fv(im.blobU.lightViewProj, 1, GL_FALSE, &sv.viewProj[0][0]);
            glUniform4fv(im.blobU.eye, 1, &eye[0]);
            glUniform3fv(im.blobU.ambient, 1, &as[0]);
            glUniform3fv(im.blobU.sun, 1, &sun[0]);
            glUniform1f(im.blobU.shadowStrength, settings_.shadowStrength);
            glUniform1i(im.blobU.shadowMap, 0);
            glUniform4fv(im.blobU.shadowRect, 1, &shadowRect[0]);
            glDisable(GL_CULL_FACE);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ZERO, GL_SRC_COLOR);
            glDepthMask(GL_FALSE);
            glEnable(GL_STENCIL_TEST);
            // Only on a surface's pixels, and each once.
            glStencilMask(0xFF);
            glStencilFunc(GL_EQUAL, kSurfaceMark, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
            im.DrawBlobs(stats_);
            glDisable(GL_STENCIL_TEST);
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            useLit();
            lastState = -1;
        }
        if (skyLater) {
            drawSky(true);
            useLit();
            lastState = -1;
        }

        // --- Fade and transparent, back to front, in runs of the same mesh and state ---
        for (std::size_t i = 0; i < im.transparent.size();) {
            std::size_t j = i + 1;
            while (j < im.transparent.size() && im.transparent[j].mesh == im.transparent[i].mesh &&
                   im.transparent[j].state == im.transparent[i].state)
                ++j;
            if (im.transparent[i].state != lastState)
                im.ApplyState(im.states[static_cast<std::size_t>(im.transparent[i].state)]);
            lastState = im.transparent[i].state;
            im.DrawMesh(im.transparent[i].mesh, im.transparentOffset + i, j - i, stats_);
            stats_.batches++;
            stats_.instances += static_cast<long long>(j - i);
            i = j;
        }
        glDepthMask(GL_TRUE);

        // --- Particles and world-space canvases ---
        im.DrawParticles(*cam, v.viewProj, stats_);
        im.DrawCanvases(cam, true, v.viewProj, stats_, w, h);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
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

void SceneRenderer::DrawBaselineCubes(const Matrix4& viewProjection, const Matrix4* models, int count) {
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
    glClearColor(0.2f, 0.3f, 0.45f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(im.flat.Id());
    glUniformMatrix4fv(im.flatViewProj, 1, GL_FALSE, &viewProjection[0][0]);
    im.DrawMesh(MeshIndex(PrimitiveType::Cube, 0), 0, static_cast<std::size_t>(count), stats_);
    stats_.instances = count;
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace engine::gl
