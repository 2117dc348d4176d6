#pragma once
/// Renderer components as plain data: what to draw, with which material, where. No GL here; the
/// GL renderer reads these each frame (Renderer::AllRenderers() lists the enabled ones).
///
/// Primitive meshes, in the object's local space, centred on the origin:
/// - Cube: 1 x 1 x 1.
/// - Sphere: diameter 1.
/// - Capsule: diameter 1, height 2, along Y.
/// - Cylinder: diameter 1, height 2, along Y.
/// - Plane: 10 x 10 in X and Z, facing +Y.
/// - Quad: 1 x 1 in X and Y, facing -Z (towards a camera that looks along +Z).
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/render/Material.h"

namespace engine {

enum class PrimitiveMesh { None, Cube, Sphere, Capsule, Cylinder, Plane, Quad };

/// Axis-aligned box.
struct Bounds {
    Vector3 min{0};
    Vector3 max{0};
    Vector3 Center() const { return (min + max) * 0.5f; }
    Vector3 Size() const { return max - min; }
    void Encapsulate(const Vector3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void Encapsulate(const Bounds& b) {
        Encapsulate(b.min);
        Encapsulate(b.max);
    }
};

/// Local bounds of a primitive (see the table above); empty at the origin for None.
Bounds PrimitiveBounds(PrimitiveMesh mesh);
/// World bounds of a local box placed by a matrix (the box of its eight transformed corners).
Bounds TransformBounds(const Bounds& local, const Matrix4& m);

/// Which mesh an object's MeshRenderer draws.
class MeshFilter : public Component {
  public:
    MeshFilter() = default;
    PrimitiveMesh mesh = PrimitiveMesh::Cube;

  private:
    SWL_REFLECT(MeshFilter);
};

/// Base of everything that draws in the world. Disabling the component hides it.
class Renderer : public Component {
  public:
    // --- Scene data ---
    bool castShadows = true;
    bool receiveShadows = true;
    /// Draw order among renderers of the same render queue (smaller first).
    int sortingOrder = 0;

    /// The shared material (the asset); nullptr draws with the renderer's default look.
    const std::shared_ptr<Material>& GetSharedMaterial() const { return sharedMaterial_; }
    /// Replaces the shared material and drops this renderer's own copy.
    void SetSharedMaterial(std::shared_ptr<Material> m);
    /// This renderer's own material: a copy of the shared one made on first use (so changes touch
    /// only this renderer). nullptr when there is no shared material.
    const std::shared_ptr<Material>& GetMaterial();
    /// Gives this renderer its own material (nullptr: back to the shared one).
    void SetMaterial(std::shared_ptr<Material> m);
    /// What the renderer draws with: its own copy if it has one, otherwise the shared material.
    const std::shared_ptr<Material>& DrawMaterial() const { return instance_ ? instance_ : sharedMaterial_; }
    bool HasMaterialInstance() const { return instance_ != nullptr; }

    /// World-space bounds of what is drawn.
    virtual Bounds GetBounds() const = 0;

    /// Every enabled renderer on an active object, in the order they were enabled.
    static const std::vector<Renderer*>& AllRenderers();

  protected:
    Renderer() = default;
    void OnEnable() override;
    void OnDisable() override;

  private:
    SWL_REFLECT(Renderer);
    std::shared_ptr<Material> sharedMaterial_;
    std::shared_ptr<Material> instance_;
};

/// Draws its object's MeshFilter primitive with the object's transform.
class MeshRenderer : public Renderer {
  public:
    MeshRenderer() = default;
    /// The mesh of the MeshFilter on the same object (None when there is no filter).
    PrimitiveMesh GetMesh() const;
    Bounds GetBounds() const override;

  private:
    SWL_REFLECT(MeshRenderer);
};

/// One drawn piece of a body: a primitive placed in a bone's local space.
struct BodyPart {
    Ref<Transform> bone;
    PrimitiveMesh shape = PrimitiveMesh::Capsule;
    /// Scale of the primitive (in the bone's local units).
    Vector3 size{0.2f, 0.2f, 0.2f};
    /// Offset of the primitive's centre from the bone, in the bone's local space.
    Vector3 offset{0};
    /// Extra turn of the primitive in the bone's local space (degrees as Euler in scene files).
    Quaternion rotation{1, 0, 0, 0};

    /// The primitive's local-to-world matrix (bone's matrix × offset, rotation, size). Requires a
    /// live bone.
    Matrix4 Matrix() const { return Matrix(*bone); }
    /// The same on `liveBone`, which must be this part's bone, for a caller that checked it.
    Matrix4 Matrix(const Transform& liveBone) const;
};

/// The skinned-body stand-in: draws a body as primitives that follow its bone transforms, so
/// animation clips and ragdolls that move the bones move the drawing. The whole body shares one
/// material, which a level-up swaps (SetSharedMaterial).
class BodyRenderer : public Renderer {
  public:
    BodyRenderer() = default;
    std::vector<BodyPart> parts;
    /// Bounds over the parts with live bones (the object's position when there are none).
    Bounds GetBounds() const override;

  private:
    SWL_REFLECT(BodyRenderer);
};

/// A flat coloured (optionally textured) quad in the world, 1 x 1 units scaled by `size`, facing
/// -Z like Quad. Used for ground splashes and simple decals.
class SpriteRenderer : public Renderer {
  public:
    SpriteRenderer() = default;
    Color color = Color::White();
    Vector2 size{1, 1};
    /// Texture name in the asset folder ("" for a plain colour).
    std::string sprite;
    Bounds GetBounds() const override;

  private:
    SWL_REFLECT(SpriteRenderer);
};

}  // namespace engine
