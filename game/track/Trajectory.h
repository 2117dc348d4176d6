#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

/// A jump's flight arc: a cubic Bézier curve from the object's own position over two control
/// points to the landing point, sampled into the points the crowd flies through (one a frame).
class Trajectory : public engine::Behaviour {
    SWL_REFLECT(Trajectory);

  public:
    /// The most samples one group of four control points gives; a finer definition would only
    /// stall the game building a path nobody can fly.
    static constexpr int kMaxSamplesPerGroup = 1 << 16;

    /// The arc's points, `_speed` points per whole unit of distance to the landing; empty without
    /// a landing point.
    std::vector<engine::Vector3> GetPath() const;

    /// Samples consecutive cubic groups of `arr` (arr[0..3], arr[3..6], ...) at t = 0, h, 2h, ...
    /// while t stays at most 1 (h = 1 / definition, summed in single precision), then appends the
    /// last control point. A definition of 0 or less gives each group's start only.
    std::vector<engine::Vector3> Bezier(const std::vector<engine::Vector3>& arr, int definition = 100) const;
    static std::vector<engine::Vector3> Bezier(const std::vector<engine::Vector3>& arr, float definition);

    engine::Ref<engine::Transform> v2;
    engine::Ref<engine::Transform> v3;
    engine::Ref<engine::Transform> target;

  private:
    std::int32_t _speed = 1;
};
