/*
 * Pushes three shader parameters per frame, once both the material and the centre are set.
 */
#include "game/samples/demo/RoundMesh.h"

SWL_TYPE(samples::demo::RoundMesh, engine::Behaviour) {
    t.Field("Center", &samples::demo::RoundMesh::Center);
    t.Field("Material", &samples::demo::RoundMesh::Material);
    t.Field("Power", &samples::demo::RoundMesh::Power);
    t.Field("Direction", &samples::demo::RoundMesh::Direction);
}

namespace samples::demo {

void RoundMesh::Update() {
    if (!Material || !Center)
        return;
    // Local position is relative to the parent, so moving only Center's parent doesn't change it.
    Material->SetVector("_Center", engine::Vector4(Center->GetLocalPosition(), 0));
    Material->SetVector("_Direction", engine::Vector4(Direction, 0));
    Material->SetFloat("_Power", Power);
}

}  // namespace samples::demo
