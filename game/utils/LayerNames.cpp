/*
 * Maps layer numbers to names and back through one table shared by the whole program. It is filled
 * with the built-in names on first use, and SetLayerName changes what later lookups find.
 */
#include "game/utils/LayerNames.h"

#include <array>

namespace {
std::array<std::string, LayerNames::kLayerCount>& Table() {
    static std::array<std::string, LayerNames::kLayerCount> names = [] {
        std::array<std::string, LayerNames::kLayerCount> n{};
        n[LayerNames::Default] = "Default";
        n[LayerNames::TransparentFX] = "TransparentFX";
        n[LayerNames::IgnoreRaycast] = "Ignore Raycast";
        n[LayerNames::Water] = "Water";
        n[LayerNames::UI] = "UI";
        return n;
    }();
    return names;
}
}  // namespace

int LayerNames::NameToLayer(const std::string& name) {
    // Unnamed layers hold an empty string, so without this test an empty name would match the
    // first of them.
    if (name.empty())
        return -1;
    const auto& names = Table();
    for (int i = 0; i < kLayerCount; ++i) {
        // When two layers share a name, the lower number wins.
        if (names[i] == name)
            return i;
    }
    return -1;
}

std::string LayerNames::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount)
        return "";
    return Table()[layer];
}

bool LayerNames::SetLayerName(int layer, const std::string& name) {
    if (layer < 0 || layer >= kLayerCount)
        return false;
    Table()[layer] = name;
    return true;
}
