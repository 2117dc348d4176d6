#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

class PlayerController;

/// The crowd's lead: the object the track elements detect, which the rows
/// follow and the finger shifts sideways in the track point's frame.
class Main : public engine::Behaviour {
    SWL_REFLECT(Main);

  public:
    engine::Ref<PlayerController> playerController;

    engine::Vector3 GetPrevPositions() const { return _prevPositions; }
    /// The controller's GetFirstUnit: where the enemy platforms aim.
    engine::Vector3 GetTarget() const;

    void UpdatePrevPositions();
    /// Sideways step in the parent's frame; the lead keeps to the parent's axis
    /// otherwise.
    void Move(float x);
    /// Faces a point 3 ahead of `target` along the current forward, then stands
    /// at `target`.
    void Fly(const engine::Vector3& target);
    void Init(engine::Transform* parent);

  private:
    engine::Vector3 _prevPositions{0};
};
