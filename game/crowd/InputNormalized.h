#pragma once
#include "engine/core/Math.h"

/// The pointer position in fractions of the screen.
class InputNormalized {
  public:
    /// (x / width, y / height) of the pointer; (0, 0) while the screen has no size.
    static engine::Vector2 GetMousePos();
};
