#pragma once
// Angle wrapping.

class MathUtils {
  public:
    MathUtils() = delete;

    /// The remainder of angle / 360 (with the sign of angle), minus 360 when above 180. Negative
    /// angles are not brought above -180 (-270 stays -270).
    static float WrapAngle(float angle);
    /// angle itself when not negative, else 360 minus the remainder of -angle / 360 (-90 gives 270,
    /// -360 gives 360).
    static float UnwrapAngle(float angle);
};
