/*
 * Pushes the centre, power and scalar offset to the material each frame, skipping the frame while
 * either reference is missing.
 */
#include "game/samples/demo/RoundMeshV2.h"

SWL_TYPE(samples::demo::RoundMeshV2, engine::Behaviour) {
    t.Field("Center", &samples::demo::RoundMeshV2::Center);
    t.Field("Material", &samples::demo::RoundMeshV2::Material);
    t.Field("Power", &samples::demo::RoundMeshV2::Power);
    t.Field("Offset", &samples::demo::RoundMeshV2::Offset);
}

namespace samples::demo {

void RoundMeshV2::Update() {
    if (!Material || !Center)
        return;
    // The position is taken in the parent's space, with w set to 0.
    Material->SetVector("_Center", engine::Vector4(Center->GetLocalPosition(), 0));
    Material->SetFloat("_Power", Power);
    Material->SetFloat("_Offset", Offset);
}

}  // namespace samples::demo
