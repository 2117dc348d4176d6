#pragma once
/// Colour gradients: colour keys and alpha keys over 0..1, blended linearly between keys and held
/// beyond the first and the last. A gradient without colour keys is white, without alpha keys
/// opaque. JSON form:
///     {"colorKeys": [{"color": [0.2, 0.4, 1], "time": 0}, {"color": "#ffffff", "time": 1}],
///      "alphaKeys": [{"alpha": 1, "time": 0}]}
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Serialization.h"

namespace engine {

struct GradientColorKey {
    Color color;
    float time = 0;
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;
};

class Gradient {
  public:
    /// Kept sorted by time.
    std::vector<GradientColorKey> colorKeys;
    std::vector<GradientAlphaKey> alphaKeys;

    /// The colour at a point of 0..1 (values outside are held at the ends).
    Color Evaluate(float time) const;
    /// Sorts the keys by time (the JSON reader does it; code that fills the lists calls it).
    void SortKeys();

    /// Reads the JSON form; errors go to ctx and name the key.
    static bool Read(const Json& data, Gradient& out, ReadContext& ctx);
};

}  // namespace engine
