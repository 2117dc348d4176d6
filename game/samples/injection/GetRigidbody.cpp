#include "game/samples/injection/GetRigidbody.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

SWL_TYPE(samples::injection::GetRigidbody, InjectedMono) {
    t.Field("_rigidbody", &samples::injection::GetRigidbody::_rigidbody, engine::Get);
}

namespace samples::injection {

void GetRigidbody::Start() {
    // The mark leaves none when the object has no body; say so instead of failing.
    if (!_rigidbody) {
        engine::Log::Error("GetRigidbody: no rigid body on " + GetGameObject()->GetName());
        return;
    }
    engine::Log::Info(_rigidbody->GetGameObject()->GetName());
}

}  // namespace samples::injection
