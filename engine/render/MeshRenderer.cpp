/*
 * Registers the renderer components with the reflection system, computes their world bounds and
 * decides which material each one draws with. Bounds start as a local box, from PrimitiveBounds or
 * a sprite's size, which TransformBounds carries into the world. Enabling and disabling keep the
 * current world's renderer list up to date, and AllRenderers hands that list out. A renderer's own
 * material copy takes precedence over the shared one until it is dropped.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/RenderLists.h"

SWL_TYPE(engine::MeshFilter, engine::Component) {
    t.Field("mesh", &engine::MeshFilter::mesh);
}

SWL_TYPE(engine::Renderer, engine::Component) {
    t.Field("castShadows", &engine::Renderer::castShadows);
    t.Field("receiveShadows", &engine::Renderer::receiveShadows);
    t.Field("sortingOrder", &engine::Renderer::sortingOrder);
    // Scene data sets the shared material; the renderer's own copy is not a registered field.
    t.Field("material", &engine::Renderer::sharedMaterial_);
}

SWL_TYPE(engine::MeshRenderer, engine::Renderer) {}

SWL_TYPE(engine::BodyPart, void) {
    t.Field("bone", &engine::BodyPart::bone);
    t.Field("shape", &engine::BodyPart::shape);
    t.Field("size", &engine::BodyPart::size);
    t.Field("offset", &engine::BodyPart::offset);
    t.Field("rotation", &engine::BodyPart::rotation);
}

SWL_TYPE(engine::BodyRenderer, engine::Renderer) {
    t.Field("parts", &engine::BodyRenderer::parts);
}

SWL_TYPE(engine::SpriteRenderer, engine::Renderer) {
    t.Field("color", &engine::SpriteRenderer::color);
    t.Field("size", &engine::SpriteRenderer::size);
    t.Field("sprite", &engine::SpriteRenderer::sprite);
}

namespace {
// The constant exists so that its initialiser fills the name table during static initialisation. A
// new primitive needs a row here and a case in PrimitiveBounds.
const bool kEnumNames = [] {
    using P = engine::PrimitiveMesh;
    engine::EnumNames<P>::Table() = {{"None", int(P::None)},         {"Cube", int(P::Cube)},
                                     {"Sphere", int(P::Sphere)},     {"Capsule", int(P::Capsule)},
                                     {"Cylinder", int(P::Cylinder)}, {"Plane", int(P::Plane)},
                                     {"Quad", int(P::Quad)}};
    return true;
}();
}  // namespace

namespace engine {

Bounds PrimitiveBounds(PrimitiveMesh mesh) {
    switch (mesh) {
        case PrimitiveMesh::None:
            return {};
        case PrimitiveMesh::Cube:
        case PrimitiveMesh::Sphere:
            return {Vector3(-0.5f), Vector3(0.5f)};
        case PrimitiveMesh::Capsule:
        case PrimitiveMesh::Cylinder:
            return {Vector3(-0.5f, -1, -0.5f), Vector3(0.5f, 1, 0.5f)};
        case PrimitiveMesh::Plane:
            return {Vector3(-5, 0, -5), Vector3(5, 0, 5)};
        case PrimitiveMesh::Quad:
            return {Vector3(-0.5f, -0.5f, 0), Vector3(0.5f, 0.5f, 0)};
    }
    return {};
}

// Bits 0, 1 and 2 of i choose max or min for X, Y and Z, so i = 5 takes max.x, min.y, max.z. A
// unit cube turned 45 degrees about Y grows from 0.5 to about 0.707 in half-width along X and Z.
Bounds TransformBounds(const Bounds& local, const Matrix4& m) {
    Bounds out;
    for (int i = 0; i < 8; ++i) {
        const Vector3 c((i & 1) ? local.max.x : local.min.x, (i & 2) ? local.max.y : local.min.y,
                        (i & 4) ? local.max.z : local.min.z);
        const Vector3 w = Vector3(m * Vector4(c, 1));
        // The first corner seeds the box; growing the default one would always include the world
        // origin.
        if (i == 0)
            out = {w, w};
        else
            out.Encapsulate(w);
    }
    return out;
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    sharedMaterial_ = std::move(m);
    // An old copy would otherwise keep winning over the new shared material in DrawMaterial.
    instance_.reset();
}

const std::shared_ptr<Material>& Renderer::GetMaterial() {
    // The copy is a snapshot: later changes to the shared material do not reach it.
    if (!instance_ && sharedMaterial_)
        instance_ = sharedMaterial_->Clone();
    return instance_ ? instance_ : sharedMaterial_;
}

void Renderer::SetMaterial(std::shared_ptr<Material> m) {
    // Stored without cloning, so renderers given the same pointer share it. After nullptr, the
    // next GetMaterial clones the shared material afresh.
    instance_ = std::move(m);
}

void Renderer::OnEnable() {
    if (auto* lists = RenderLists::Current())
        RenderLists::Add(lists->renderers, this);
}

void Renderer::OnDisable() {
    if (auto* lists = RenderLists::Current())
        RenderLists::RemoveUnordered(lists->renderers, this);
}

const std::vector<Renderer*>& Renderer::AllRenderers() {
    static const std::vector<Renderer*> kNone;
    auto* lists = RenderLists::Current();
    // This is the live list, so enabling or disabling a renderer while looping over it can
    // invalidate the loop's iterators.
    return lists ? lists->renderers : kNone;
}

PrimitiveMesh MeshRenderer::GetMesh() const {
    const auto* f = GetComponent<MeshFilter>();
    return f ? f->mesh : PrimitiveMesh::None;
}

Bounds MeshRenderer::GetBounds() const {
    return TransformBounds(PrimitiveBounds(GetMesh()), GetTransform()->LocalToWorld());
}

// The renderer asks for every part of every body each frame: the product is written out column
// by column, and a part without its own turn (most) scales the bone's axes, which is the same
// arithmetic as the full product without its terms of zero.
Matrix4 BodyPart::Matrix(const Transform& liveBone) const {
    const Matrix4& w = liveBone.LocalToWorld();
    Matrix4 m;
    // An exact comparison with the identity (w first). The equivalent turn (-1, 0, 0, 0) takes the
    // longer branch and gives the same matrix.
    if (rotation == Quaternion(1, 0, 0, 0)) {
        m[0] = w[0] * size.x;
        m[1] = w[1] * size.y;
        m[2] = w[2] * size.z;
    } else {
        const glm::mat3 r = glm::mat3_cast(rotation);
        for (int i = 0; i < 3; ++i) {
            // Size applies before the turn. With 90 degrees about Z and size.x = 2, c is (0, 2,
            // 0), so the primitive's X axis runs along the bone's Y at twice its length.
            const Vector3 c = r[i] * size[i];
            m[i] = w[0] * c.x + w[1] * c.y + w[2] * c.z;
        }
    }
    m[3] = w[0] * offset.x + w[1] * offset.y + w[2] * offset.z + w[3];
    return m;
}

Bounds BodyRenderer::GetBounds() const {
    Bounds out;
    bool any = false;
    for (const BodyPart& p : parts) {
        // Matrix() dereferences the bone, so parts without a live one must be skipped first.
        if (!p.bone)
            continue;
        const Bounds b = TransformBounds(PrimitiveBounds(p.shape), p.Matrix());
        if (any)
            out.Encapsulate(b);
        else
            out = b;
        any = true;
    }
    if (!any) {
        // Without this the box would sit at the world origin instead of at the object.
        const Vector3 at = GetTransform()->GetPosition();
        out = {at, at};
    }
    return out;
}

Bounds SpriteRenderer::GetBounds() const {
    // A negative size swaps min and max here, but TransformBounds rebuilds both from the corners.
    const Bounds quad{Vector3(-0.5f * size.x, -0.5f * size.y, 0), Vector3(0.5f * size.x, 0.5f * size.y, 0)};
    return TransformBounds(quad, GetTransform()->LocalToWorld());
}

}  // namespace engine
