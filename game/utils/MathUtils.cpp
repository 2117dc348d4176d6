/*
 * Wraps degrees with std::fmod, whose result keeps the sign of its first argument.
 */
#include "game/utils/MathUtils.h"

#include <cmath>

float MathUtils::WrapAngle(float angle) {
    const float r = std::fmod(angle, 360.0f);
    return r > 180.0f ? r - 360.0f : r;
}

float MathUtils::UnwrapAngle(float angle) {
    if (angle >= 0)
        return angle;
    return 360.0f - std::fmod(-angle, 360.0f);
}
