#pragma once
// A gentle breathing of a UI element's scale, to draw the eye to a call to action (the tap hint).
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class UiPulse : public engine::Behaviour {
    SWL_REFLECT(UiPulse);

  public:
    void OnEnable() override;
    void Update() override;

  private:
    float _amplitude = 0.06f;  ///< share of the size
    float _period = 1.2f;      ///< seconds
    double _startTime = 0;
};
