#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "game/services/IUpdater.h"
#include "game/services/TimeService.h"

/// The scene behaviour that drives a TimeService: each frame it ticks the service's updaters with
/// the frame time. The service lives as long as the behaviour.
class TimeServiceMono : public engine::Behaviour {
    SWL_REFLECT(TimeServiceMono);

  public:
    void Register(IUpdater& obj) { _timeService.Register(obj); }
    void UnRegister(IUpdater& obj) { _timeService.UnRegister(obj); }
    /// For the detectors, which register with a service themselves.
    TimeService& GetTimeService() { return _timeService; }

    void Update() override;

  private:
    TimeService _timeService;
};
