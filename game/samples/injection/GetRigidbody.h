#pragma once
// Receives the rigid body of its own object through a marked field and names its object in the
// log before the first frame.
#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"
#include "game/framework/InjectedMono.h"

namespace samples::injection {

class GetRigidbody : public InjectedMono {
    SWL_REFLECT(GetRigidbody);

  public:
    void Start() override;

  private:
    engine::Ref<engine::Rigidbody> _rigidbody;  // Get
};

}  // namespace samples::injection
