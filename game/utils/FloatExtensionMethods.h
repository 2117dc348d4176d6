#pragma once
// Operations on numbers (see ExtensionMethods.h for how the groups are written).

class FloatExtensionMethods {
  public:
    FloatExtensionMethods() = delete;

    /// Nearest whole number, exact halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
    /// Values beyond the int range give its nearest end; not-a-number gives 0.
    static int RoundToInt(float f);
    /// min if f < min, else max if f > max, else f.
    static float Clamp(float f, float min, float max);
    static float Clamp01(float f);
    static float Abs(float f);
    /// |floatA| below the smallest positive float.
    static bool IsEqualToZero(float floatA);
    static bool NotEqualToZero(float floatA);
    /// Into -180..180: the remainder of toWrap / 360 (sign of toWrap), moved by 360 when beyond
    /// +-180 (190 -> -170, 540 -> 180, -540 -> -180).
    static float Wrap180(float toWrap);
    /// Into 0..1: the remainder of toWrap / 1, plus 1 when negative (-0.25 -> 0.75).
    static float Wrap1(float toWrap);
    /// number - floor(number) (-1.25 -> 0.75).
    static float GetFraction(float number);
};
