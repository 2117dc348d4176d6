#pragma once
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/framework/InjectedMono.h"

namespace Manager {

/// The steering input: the primary pointer's movement of the current frame, in
/// screen widths (x) and heights (z). The step is measured from the previous
/// frame's sample, so it is 0 while the finger rests and never carries over
/// once it lifts.
class Input : public InjectedMono {
    SWL_REFLECT(Input);

  public:
    bool isBlock = false;

    engine::Vector3 GetAxis() const { return {_x, 0.0f, _z}; }

    void OnSyncStart() override;
    void Update() override;

  private:
    void FinishSignal(const FinishLevelHandler::FinishSignal& signal);

    float _x = 0;
    float _z = 0;
    engine::Vector3 _initialMousePosition{0};
    engine::Vector3 _currentMousePosition{0};
};

}  // namespace Manager
