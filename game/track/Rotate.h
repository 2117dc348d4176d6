#pragma once
#include <cstdint>

#include "engine/core/Routine.h"
#include "game/track/Obstacle.h"

/// A rotating hazard: its visual (first child) spins about one of its own axes at `_speed`
/// degrees a second while `_isActive` holds, and kills what it touches.
class Rotate : public Obstacle {
    SWL_REFLECT(Rotate);

  public:
    enum class Axes : std::int32_t { X = 0, Y = 1, Z = 2 };

    void OnSyncAfterStart() override;
    void Play(Unit& unit) override;
    engine::Routine Rotat();

  private:
    Axes _axes = Axes::X;
};
