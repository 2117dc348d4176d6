#include "game/utils/ColorExtensionMethods.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Random.h"
#include "game/utils/FloatExtensionMethods.h"

engine::Color ColorExtensionMethods::MakeRandomColor(const engine::Color& /*color*/, float minClamp) {
    // Uniform on the sphere: a uniform height and a uniform angle around the vertical axis.
    engine::Random& random = engine::Random::Shared();
    const float z = random.Range(-1.0f, 1.0f);
    const float phi = random.Range(0.0f, 2.0f * std::numbers::pi_v<float>);
    const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const engine::Vector3 p(ring * std::cos(phi), ring * std::sin(phi), z);
    return {FloatExtensionMethods::Clamp(p.x * 3, minClamp, 1),
            FloatExtensionMethods::Clamp(p.y * 3, minClamp, 1),
            FloatExtensionMethods::Clamp(p.z * 3, minClamp, 1), 1.0f};
}
