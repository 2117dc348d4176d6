#include "game/samples/signals/InputSignalSystem.h"

#include "engine/core/Input.h"
#include "game/framework/SignalBus.h"
#include "game/samples/signals/InputSignalData.h"

SWL_TYPE(samples::signals::InputSignalSystem, InjectedMono) {}

namespace samples::signals {

namespace {
// Any key of the keyboard, or the pointer's button, counts as a held key.
bool AnyKey() {
    for (int k = 0; k < static_cast<int>(engine::Key::Count); ++k)
        if (engine::Input::GetKey(static_cast<engine::Key>(k)))
            return true;
    return engine::Input::PointerHeld();
}
}  // namespace

void InputSignalSystem::Update() {
    if (!_signalBus || !AnyKey())
        return;
    using engine::Input, engine::Key;
    _signalBus->Fire(InputSignalData(Input::GetKey(Key::W), Input::GetKey(Key::S), Input::GetKey(Key::D),
                                     Input::GetKey(Key::A)));
}

}  // namespace samples::signals
