/*
 * Changes only a material's alpha, which has no upper limit here.
 */
#include "game/utils/MaterialExtensionMethods.h"

#include <algorithm>

void MaterialExtensionMethods::SetAlpha(engine::Material& material, float alpha) {
    engine::Color c = material.GetColor();
    c.a = std::max(alpha, 0.0f);
    material.SetColor(c);
}
