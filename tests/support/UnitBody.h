#pragma once
// The small humanoid the renderer tests and the render benchmark draw: the thirteen bones the body
// clips animate, each carrying one primitive. Header-only, so the benchmark shares it without
// linking the test support library.
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "engine/animation/ProceduralClips.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace testsupport {

struct UnitBone {
    engine::Bone bone;
    int parent;  // index into the table, -1 for the unit's root
    engine::Vector3 local;
    engine::PrimitiveMesh shape;
    engine::Vector3 size, offset;
};

// In the order of `engine::Bone`, a parent always before its children.
inline const UnitBone kUnitBones[] = {
    {engine::Bone::Pelvis,
     -1,
     {0, 0.9f, 0},
     engine::PrimitiveMesh::Capsule,
     {0.34f, 0.12f, 0.24f},
     {0, 0, 0}},
    {engine::Bone::MiddleSpine,
     0,
     {0, 0.2f, 0},
     engine::PrimitiveMesh::Capsule,
     {0.3f, 0.16f, 0.22f},
     {0, 0.12f, 0}},
    {engine::Bone::Head,
     1,
     {0, 0.35f, 0},
     engine::PrimitiveMesh::Sphere,
     {0.28f, 0.28f, 0.28f},
     {0, 0.12f, 0}},
    {engine::Bone::LeftHips,
     0,
     {-0.11f, -0.05f, 0},
     engine::PrimitiveMesh::Capsule,
     {0.12f, 0.19f, 0.12f},
     {0, -0.2f, 0}},
    {engine::Bone::RightHips,
     0,
     {0.11f, -0.05f, 0},
     engine::PrimitiveMesh::Capsule,
     {0.12f, 0.19f, 0.12f},
     {0, -0.2f, 0}},
    {engine::Bone::LeftKnee,
     3,
     {0, -0.4f, 0},
     engine::PrimitiveMesh::Capsule,
     {0.11f, 0.19f, 0.11f},
     {0, -0.2f, 0}},
    {engine::Bone::RightKnee,
     4,
     {0, -0.4f, 0},
     engine::PrimitiveMesh::Capsule,
     {0.11f, 0.19f, 0.11f},
     {0, -0.2f, 0}},
    {engine::Bone::LeftFoot,
     5,
     {0, -0.4f, 0},
     engine::PrimitiveMesh::Cube,
     {0.12f, 0.07f, 0.22f},
     {0, -0.03f, 0.05f}},
    {engine::Bone::RightFoot,
     6,
     {0, -0.4f, 0},
     engine::PrimitiveMesh::Cube,
     {0.12f, 0.07f, 0.22f},
     {0, -0.03f, 0.05f}},
    {engine::Bone::LeftArm,
     1,
     {-0.22f, 0.3f, 0},
     engine::PrimitiveMesh::Capsule,
     {0.1f, 0.14f, 0.1f},
     {0, -0.14f, 0}},
    {engine::Bone::RightArm,
     1,
     {0.22f, 0.3f, 0},
     engine::PrimitiveMesh::Capsule,
     {0.1f, 0.14f, 0.1f},
     {0, -0.14f, 0}},
    {engine::Bone::LeftElbow,
     9,
     {0, -0.28f, 0},
     engine::PrimitiveMesh::Capsule,
     {0.09f, 0.14f, 0.09f},
     {0, -0.14f, 0}},
    {engine::Bone::RightElbow,
     10,
     {0, -0.28f, 0},
     engine::PrimitiveMesh::Capsule,
     {0.09f, 0.14f, 0.09f},
     {0, -0.14f, 0}},
};
static_assert(std::size(kUnitBones) == engine::kBoneCount);

/// The humanoid's bones under `root`, in the table's order, each named after its bone (so the body
/// clips find it) and turned by `turns[i]` when turns are given.
inline std::vector<engine::Transform*> BuildUnitBones(engine::Transform* root,
                                                      std::span<const engine::Quaternion> turns = {}) {
    std::vector<engine::Transform*> bones;
    bones.reserve(std::size(kUnitBones));
    for (std::size_t i = 0; i < std::size(kUnitBones); ++i) {
        const UnitBone& d = kUnitBones[i];
        engine::Transform* parent = d.parent < 0 ? root : bones[static_cast<std::size_t>(d.parent)];
        engine::GameObject* bone = engine::GameObject::Create(engine::BoneName(d.bone), parent);
        bone->GetTransform()->SetLocalPosition(d.local);
        if (i < turns.size())
            bone->GetTransform()->SetLocalRotation(turns[i]);
        bones.push_back(bone->GetTransform());
    }
    return bones;
}

/// Draws the humanoid built by `BuildUnitBones` under `root` as one body: a part per bone.
inline engine::BodyRenderer* AddUnitBody(engine::Transform* root, std::span<engine::Transform* const> bones,
                                         std::shared_ptr<engine::Material> mat) {
    std::vector<engine::BodyPart> parts;
    parts.reserve(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        engine::BodyPart p;
        p.bone = engine::Ref<engine::Transform>(bones[i]);
        p.shape = kUnitBones[i].shape;
        p.size = kUnitBones[i].size;
        p.offset = kUnitBones[i].offset;
        parts.push_back(p);
    }
    auto* body = root->GetGameObject()->AddComponent<engine::BodyRenderer>();
    body->parts = std::move(parts);
    body->SetSharedMaterial(std::move(mat));
    return body;
}

}  // namespace testsupport
