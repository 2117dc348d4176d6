#pragma once
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "game/crowd/CameraController.h"
#include "game/framework/ISignal.h"

/// Switches the camera rig's mode.
struct CameraControllerSignal : ISignal {
    CameraControllerSignal() = default;
    CameraControllerSignal(CameraController::State state, engine::Ref<engine::Transform> target)
        : state(state), target(target) {}

    CameraController::State state = CameraController::State::None;
    /// What the mode's virtual camera follows and looks at; none for modes without a target.
    engine::Ref<engine::Transform> target;
};
