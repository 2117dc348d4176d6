#pragma once
// Random colours (see ExtensionMethods.h for how the groups are written).
#include "engine/core/Math.h"

class ColorExtensionMethods {
  public:
    ColorExtensionMethods() = delete;

    /// A random colour: with p a random point on the unit sphere (the shared random generator),
    /// (clamp(3 p.x, minClamp, 1), clamp(3 p.y, minClamp, 1), clamp(3 p.z, minClamp, 1), alpha 1).
    /// The given colour is not used; it only names what is being made.
    static engine::Color MakeRandomColor(const engine::Color& color, float minClamp = 0);
};
