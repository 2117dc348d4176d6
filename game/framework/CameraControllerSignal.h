#pragma once
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "game/framework/ISignal.h"

/// The camera rig's modes; `CameraController::State` (game/crowd/CameraController.h) names this
/// type, declared here so that the record needs nothing of the crowd.
enum class CameraControllerState : std::int32_t {
    None = 0,
    Root = 1,
    Main = 2,
    Fight = 3,
    TargetGrpop = 4,
    Finish = 5
};

/// Switches the camera rig's mode.
struct CameraControllerSignal : ISignal {
    CameraControllerSignal() = default;
    CameraControllerSignal(CameraControllerState state, engine::Ref<engine::Transform> target)
        : state(state), target(target) {}

    CameraControllerState state = CameraControllerState::None;
    /// What the mode's virtual camera follows and looks at; none for modes without a target.
    engine::Ref<engine::Transform> target;
};
