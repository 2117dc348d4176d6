#pragma once
// Switching a material between the four standard blend set-ups (see ExtensionMethods.h for how the
// groups are written).
#include "engine/render/Material.h"

class ShaderExtensionMethods {
  public:
    ShaderExtensionMethods() = delete;

    enum class BlendMode { Opaque = 0, Cutout = 1, Fade = 2, Transparent = 3 };

    /// Sets "_Mode", "_SrcBlend", "_DstBlend", "_ZWrite", the keywords "_ALPHATEST_ON",
    /// "_ALPHABLEND_ON", "_ALPHAPREMULTIPLY_ON" and the render queue for the mode, in that order.
    /// A value outside the four modes changes nothing.
    static void ChangeRenderMode(engine::Material& material, BlendMode blendMode);
};
