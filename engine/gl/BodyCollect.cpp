#include "engine/gl/BodyCollect.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/GameObject.h"
#include "engine/core/Prefetch.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"

namespace engine::gl {
namespace {

using Impl = SceneRenderer::Impl;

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

// A body as one ray-cast rectangle a part in the view and one in the shadow map. False
// when it must be drawn as meshes instead (a shape the ray cast lacks, too close to the
// eye, too large on the screen).
bool CollectBody(Impl::BodyRun& out, const BodyRenderer& body, const Vector4& color, const Vector4& params,
                 bool casts, const View& v, const ShadowView& sv, int w, int h) {
    // Bodies taller than this share of the screen are drawn as meshes (the ray cast's cost
    // grows with the pixels it covers).
    const float maxImpostorHeight = 0.5f;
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
    const float pixels =
        std::max({extent.x, extent.y, extent.z}) * v.PixelsPerUnit(glm::dot(centre - v.position, v.forward));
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
    auto put = [&](std::vector<BodyInstance>* lists, const Matrix4& clip, const Matrix4& model, int shape,
                   const Vector4& color, const Vector4& params, bool view) {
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
            sun -=
                sv.direction * (glm::dot(PartReach(model, shape), glm::abs(sv.direction)) + 0.75f * sv.texel);
        lists[static_cast<std::size_t>(list)].push_back(
            {rect, row0, row1, row2, color, params, std::max(depth.x, -0.9999f), sun});
        if (view)
            out.pixels += static_cast<long long>(rw * rh);
        else
            out.casters = Vector4(glm::min(Vector2(out.casters), Vector2(rect)),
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
        Vector3 hmn[2] = {Vector3(1e30f), Vector3(1e30f)}, hmx[2] = {Vector3(-1e30f), Vector3(-1e30f)};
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
                    EnclosingCapsule(hmn[half], hmx[half], std::max(thick[half], 0.6f * thickest), axis), 0,
                    color, params, true);
        out.drawn++;
    } else if (inView)
        for (const Impl::BodyPartPose& part : out.parts)
            if (!part.merged &&
                put(out.bodies.data(), v.viewProj, part.model, part.shape, color, params, true) && !counted) {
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
            if (Impl::PushBlob(out.blobs, a, b, kBlobShadowWidth * radius, bmn.y, sv.direction, v.planes))
                out.shadows++;
        } else {
            for (const Impl::BodyPartPose& part : out.parts)
                if (!part.merged)
                    put(out.shadowBodies.data(), sv.viewProj, part.model, part.shape, color, params, false);
        }
    }
    return true;
}

}  // namespace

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

void CollectBodies(Impl& im, int collectThreads, const View& v, const ShadowView& sv, int w, int h,
                   RenderStats& stats, Vector4& casters) {
    // The bodies, on threads of their own when there is a crowd: the list is cut into runs
    // collected into lists of their own, which the threads take in turn as they come (the
    // first from this thread), and the runs' lists are joined in their order, so the frame's
    // lists are the same whichever thread took which run. A run recomputes only bones below
    // its bodies' transforms (brought up to date above); a body whose bones lie elsewhere or
    // with another body below it is left to this thread, after the runs, so that no transform
    // is recomputed by two threads.
    const std::size_t jobs = im.bodyJobs.size();
    std::size_t runs = 1, lanes = 1;
    if (const int extra = LanePool::ExtraThreadsFor(collectThreads); extra > 0 && jobs >= kBodiesForLanes) {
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
        job.meshes = !CollectBody(run, *job.body, job.color, job.params, job.casts, v, sv, w, h);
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
        stats.bodies += run.drawn;
        stats.bodyPixels += run.pixels;
        stats.shadowInstances += run.shadows;
        casters = Vector4(glm::min(Vector2(casters), Vector2(run.casters)),
                          glm::max(Vector2(casters.z, casters.w), Vector2(run.casters.z, run.casters.w)));
    }
}

}  // namespace engine::gl
