/*
 * Rounds, clamps and wraps single floats, with no state. The wrapping methods take a remainder
 * first, so one shift by the period is enough to bring the value into range.
 */
#include "game/utils/FloatExtensionMethods.h"

#include <cmath>
#include <limits>

int FloatExtensionMethods::RoundToInt(float f) {
    if (std::isnan(f))
        return 0;
    // In double the distance to the floor is exact for every float, so the half test is exact.
    const double v = f;
    // Halves go to the even side: -2.5 has floor -3 and diff 0.5, and -3 is odd, so r becomes -2.
    // For 2.5 the floor 2 is even and stays.
    const double fl = std::floor(v);
    const double diff = v - fl;
    double r = fl;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(fl, 2.0) != 0))
        r = fl + 1;
    // The range is tested before the cast, which is undefined for values outside int. Infinities
    // also end here or in the next test.
    if (r >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

// Not-a-number fails both comparisons and is returned unchanged.
float FloatExtensionMethods::Clamp(float f, float min, float max) {
    if (f < min)
        return min;
    if (f > max)
        return max;
    return f;
}

float FloatExtensionMethods::Clamp01(float f) {
    return Clamp(f, 0, 1);
}

float FloatExtensionMethods::Abs(float f) {
    return std::fabs(f);
}

bool FloatExtensionMethods::IsEqualToZero(float floatA) {
    return std::fabs(floatA) < std::numeric_limits<float>::denorm_min();
}

bool FloatExtensionMethods::NotEqualToZero(float floatA) {
    return std::numeric_limits<float>::denorm_min() < std::fabs(floatA);
}

float FloatExtensionMethods::Wrap180(float toWrap) {
    // The remainder lies strictly between -360 and 360, and both -180 and 180 are kept as they
    // are.
    const float r = std::fmod(toWrap, 360.0f);
    if (r < -180.0f)
        return r + 360.0f;
    if (r > 180.0f)
        return r - 360.0f;
    return r;
}

float FloatExtensionMethods::Wrap1(float toWrap) {
    const float r = std::fmod(toWrap, 1.0f);
    return r < 0 ? r + 1.0f : r;
}

float FloatExtensionMethods::GetFraction(float number) {
    return number - std::floor(number);
}
