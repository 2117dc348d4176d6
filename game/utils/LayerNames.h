#pragma once
// Names of the 32 object layers. Scene files store layers as numbers; the names are project data:
// the built-in ones below, and any others the game gives with SetLayerName.
#include <string>

class LayerNames {
  public:
    LayerNames() = delete;

    static constexpr int kLayerCount = 32;
    /// Built-in layers.
    static constexpr int Default = 0;
    static constexpr int TransparentFX = 1;
    static constexpr int IgnoreRaycast = 2;
    static constexpr int Water = 4;
    static constexpr int UI = 5;

    /// The layer of a name, or -1 when no layer has it.
    static int NameToLayer(const std::string& name);
    /// The name of a layer ("" for an unnamed or out-of-range layer).
    static std::string LayerToName(int layer);
    /// Names (or, with "", unnames) a layer. False for a layer outside 0..31.
    static bool SetLayerName(int layer, const std::string& name);
};
