#pragma once
// A plain service of the system object, so the container's injection list holds it: it keeps the
// held directions of W, S, D and A for the sample controllers.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "game/samples/injection/InputData.h"

namespace samples::injection {

class InputSystem : public engine::Behaviour {
    SWL_REFLECT(InputSystem);

  public:
    /// Made before the first frame; none until then.
    const samples::injection::InputData* InputData() const { return _inputData.get(); }

    void Start() override;
    void Update() override;

  private:
    std::unique_ptr<samples::injection::InputData> _inputData;
};

}  // namespace samples::injection
