#pragma once
// Operations on materials (see ExtensionMethods.h for how the groups are written).
#include "engine/render/Material.h"

class MaterialExtensionMethods {
  public:
    MaterialExtensionMethods() = delete;
    /// The main colour keeps r, g, b and takes alpha = max(alpha, 0).
    static void SetAlpha(engine::Material& material, float alpha);
};
