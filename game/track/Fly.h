#pragma once
#include "engine/core/Object.h"
#include "game/framework/InjectedMono.h"

class Trajectory;

/// A jump ramp: when the crowd's lead enters, the crowd flies the arc of the Trajectory on the
/// same object, steering sideways within `_limitOfset`. Fires once.
class Fly : public InjectedMono {
    SWL_REFLECT(Fly);

  public:
    void OnTriggerEnter(engine::Collider& other) override;
    float GetLimitOfset() const { return _limitOfset; }
    Trajectory* GetTrajectory() const { return _trajectory.Get(); }

  private:
    engine::Ref<Trajectory> _trajectory;
    float _limitOfset = 16;
};
