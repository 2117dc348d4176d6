/*
 * Polls four keys into one InputData object that Start creates and readers see through a const
 * pointer.
 */
#include "game/samples/injection/InputSystem.h"

#include "engine/core/Input.h"

SWL_TYPE(samples::injection::InputSystem, engine::Behaviour) {}

namespace samples::injection {

void InputSystem::Start() {
    _inputData = std::make_unique<samples::injection::InputData>();
}

void InputSystem::Update() {
    if (!_inputData)
        return;
    using engine::Input, engine::Key;
    // Opposite keys are kept independently, so W and S can both be true.
    _inputData->IsUp = Input::GetKey(Key::W);
    _inputData->IsDown = Input::GetKey(Key::S);
    _inputData->IsRight = Input::GetKey(Key::D);
    _inputData->IsLeft = Input::GetKey(Key::A);
}

}  // namespace samples::injection
