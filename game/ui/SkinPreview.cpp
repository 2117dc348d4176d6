/*
 * Recolours a ready-made figure instead of building one: Show floods the body with one colour,
 * then picks the hat by comparing group names with the text it is given.
 */
#include "game/ui/SkinPreview.h"

#include "engine/core/GameObject.h"

SWL_TYPE(SkinPreview, engine::Behaviour) {
    t.Field("_body", &SkinPreview::_body);
    t.Field("_hats", &SkinPreview::_hats);
}

namespace {
void Paint(engine::Transform& root, const engine::Color& colour) {
    for (engine::Image* image : root.GetGameObject()->GetComponentsInChildren<engine::Image>(true))
        image->SetColor(colour);
}
}  // namespace

void SkinPreview::Show(const engine::Color& primary, const engine::Color& secondary, const std::string& hat) {
    if (engine::Transform* body = _body.Get())
        Paint(*body, primary);
    engine::Transform* hats = _hats.Get();
    if (!hats)
        return;
    for (int i = 0; i < hats->ChildCount(); ++i) {
        engine::Transform* group = hats->GetChild(i);
        // Visiting every group also switches off the hat shown before; a name matching none leaves
        // the head bare.
        const bool shown = group->GetGameObject()->GetName() == hat;
        group->GetGameObject()->SetActive(shown);
        if (shown)
            Paint(*group, secondary);
    }
}
