#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/track/Obstacle.h"

/// A moving hazard: its visual (first child) loops through the waypoints under its second child
/// while `_isActive` holds, and kills what it touches.
class Move : public Obstacle {
    SWL_REFLECT(Move);

  public:
    void OnSyncAfterStart() override;
    void Play(Unit& unit) override;
    engine::Routine MoveToPath();
    int CurrentDot() const { return currentDot; }

  private:
    engine::Ref<engine::Transform> _path;
    std::vector<engine::Ref<engine::Transform>> _dots;
    std::int32_t currentDot = 0;
};
