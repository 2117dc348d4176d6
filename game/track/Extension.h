#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/crowd/PlayerController.h"
#include "game/track/Rotate.h"

class Unit;
namespace engine {
class Transform;
}

/// Small conversions the crowd and the rotating hazard share.
class Extension {
  public:
    /// The transform of each unit, in list order (a destroyed unit gives none).
    static std::vector<engine::Transform*> ToArrayTransform(const std::vector<engine::Ref<Unit>>& list);
    /// The unit vector of an axis; a value outside X, Y, Z gives the zero vector.
    static engine::Vector3 AxesToVector3(Rotate::Axes axes);
    /// The unit vector of a crowd direction in world axes: forward +z, back -z, left -x, right +x;
    /// a value outside the four gives the zero vector.
    static engine::Vector3 ToVector3(PlayerController::EDirection direction);
};
