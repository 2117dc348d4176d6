#pragma once
#include "engine/core/Math.h"

/// Helpers on pointer positions.
class InputExtensionMethods {
  public:
    /// Per axis: -1 where `clickPoint` lies beyond the current pointer position, 1 where it lies
    /// before it, 0 where they are equal.
    static engine::Vector2 GetDragDirection(const engine::Vector2& clickPoint);
};
