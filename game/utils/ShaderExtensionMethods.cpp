/*
 * Switches a material between blend set-ups. One row of settings is chosen first, then all of it
 * is written, so nothing these settings cover lingers from the previous mode.
 */
#include "game/utils/ShaderExtensionMethods.h"

#include <string>

namespace {

struct ModeSetup {
    engine::BlendFactor src;
    engine::BlendFactor dst;
    int zWrite;
    bool alphaTest;
    bool alphaBlend;
    bool alphaPremultiply;
    int renderQueue;  // -1: the shader's own
};

// The off branch matters as much as the on branch: it clears the keyword that an earlier mode
// enabled.
void SetKeyword(engine::Material& m, const std::string& keyword, bool on) {
    if (on)
        m.EnableKeyword(keyword);
    else
        m.DisableKeyword(keyword);
}

}  // namespace

void ShaderExtensionMethods::ChangeRenderMode(engine::Material& material, BlendMode blendMode) {
    using engine::BlendFactor;
    ModeSetup s{};
    switch (blendMode) {
        case BlendMode::Opaque:
            s = {BlendFactor::One, BlendFactor::Zero, 1, false, false, false, -1};
            break;
        case BlendMode::Cutout:
            s = {BlendFactor::One, BlendFactor::Zero, 1, true, false, false, 2450};
            break;
        // The blend unit multiplies the colour by alpha: 0.8 at alpha 0.5 over 0.2 gives 0.4 + 0.1
        // = 0.5. Depth is not written, so the surface does not hide what is drawn behind it later.
        case BlendMode::Fade:
            s = {BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, 0, false, true, false, 3000};
            break;
        // The source factor is One, so the colour must already carry its alpha when it reaches the
        // blend; the premultiply keyword is on for this mode alone.
        case BlendMode::Transparent:
            s = {BlendFactor::One, BlendFactor::OneMinusSrcAlpha, 0, false, false, true, 3000};
            break;
        default:
            return;
    }
    material.SetFloat("_Mode", static_cast<float>(static_cast<int>(blendMode)));
    material.SetInt("_SrcBlend", static_cast<int>(s.src));
    material.SetInt("_DstBlend", static_cast<int>(s.dst));
    material.SetInt("_ZWrite", s.zWrite);
    SetKeyword(material, "_ALPHATEST_ON", s.alphaTest);
    SetKeyword(material, "_ALPHABLEND_ON", s.alphaBlend);
    SetKeyword(material, "_ALPHAPREMULTIPLY_ON", s.alphaPremultiply);
    material.SetRenderQueue(s.renderQueue);
}
