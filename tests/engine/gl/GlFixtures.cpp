/*
 * Builds the jointed figure that renderer tests place in their scenes. One pass over a fixed table
 * creates a bone object under its parent and notes a body part that points at it; the collected
 * parts and the material then go to a single BodyRenderer on the root. The root's transform is
 * returned, so moving it carries the whole figure.
 */
#include "GlFixtures.h"

namespace gltest {

Transform* MakeUnit(Vector3 at, std::shared_ptr<Material> mat) {
    struct Def {
        const char* name;
        // Row of the parent bone, or -1 for the root. A parent's row must come before its
        // children's, since the loop looks it up among the bones already made.
        int parent;
        Vector3 local;
        PrimitiveMesh shape;
        // The offset shifts the shape away from the joint: a thigh sits 0.2 below the hip, halfway
        // to the knee at 0.4.
        Vector3 size, offset;
    };
    static const Def kDefs[] = {
        {"Pelvis", -1, {0, 0.9f, 0}, PrimitiveMesh::Capsule, {0.34f, 0.12f, 0.24f}, {0, 0, 0}},
        {"MiddleSpine", 0, {0, 0.2f, 0}, PrimitiveMesh::Capsule, {0.3f, 0.16f, 0.22f}, {0, 0.12f, 0}},
        {"Head", 1, {0, 0.35f, 0}, PrimitiveMesh::Sphere, {0.28f, 0.28f, 0.28f}, {0, 0.12f, 0}},
        {"LeftHips", 0, {-0.11f, -0.05f, 0}, PrimitiveMesh::Capsule, {0.12f, 0.19f, 0.12f}, {0, -0.2f, 0}},
        {"RightHips", 0, {0.11f, -0.05f, 0}, PrimitiveMesh::Capsule, {0.12f, 0.19f, 0.12f}, {0, -0.2f, 0}},
        {"LeftKnee", 3, {0, -0.4f, 0}, PrimitiveMesh::Capsule, {0.11f, 0.19f, 0.11f}, {0, -0.2f, 0}},
        {"RightKnee", 4, {0, -0.4f, 0}, PrimitiveMesh::Capsule, {0.11f, 0.19f, 0.11f}, {0, -0.2f, 0}},
        {"LeftFoot", 5, {0, -0.4f, 0}, PrimitiveMesh::Cube, {0.12f, 0.07f, 0.22f}, {0, -0.03f, 0.05f}},
        {"RightFoot", 6, {0, -0.4f, 0}, PrimitiveMesh::Cube, {0.12f, 0.07f, 0.22f}, {0, -0.03f, 0.05f}},
        {"LeftArm", 1, {-0.22f, 0.3f, 0}, PrimitiveMesh::Capsule, {0.1f, 0.14f, 0.1f}, {0, -0.14f, 0}},
        {"RightArm", 1, {0.22f, 0.3f, 0}, PrimitiveMesh::Capsule, {0.1f, 0.14f, 0.1f}, {0, -0.14f, 0}},
        {"LeftElbow", 9, {0, -0.28f, 0}, PrimitiveMesh::Cylinder, {0.09f, 0.14f, 0.09f}, {0, -0.14f, 0}},
        {"RightElbow", 10, {0, -0.28f, 0}, PrimitiveMesh::Cylinder, {0.09f, 0.14f, 0.09f}, {0, -0.14f, 0}},
    };
    GameObject* unit = GameObject::Create("Unit");
    unit->GetTransform()->SetPosition(at);
    std::vector<Transform*> bones;
    std::vector<BodyPart> parts;
    for (const Def& d : kDefs) {
        Transform* parent = d.parent < 0 ? unit->GetTransform() : bones[static_cast<std::size_t>(d.parent)];
        GameObject* bone = GameObject::Create(d.name, parent);
        // Relative to the parent bone, so heights add up: the left foot's joint lies at 0.9 - 0.05
        // - 0.4 - 0.4 = 0.05 above the root.
        bone->GetTransform()->SetLocalPosition(d.local);
        bones.push_back(bone->GetTransform());
        BodyPart p;
        p.bone = Ref<Transform>(bone->GetTransform());
        p.shape = d.shape;
        p.size = d.size;
        p.offset = d.offset;
        parts.push_back(p);
    }
    auto* body = unit->AddComponent<BodyRenderer>();
    body->parts = std::move(parts);
    body->SetSharedMaterial(std::move(mat));
    return unit->GetTransform();
}

}  // namespace gltest
