#pragma once
#include "engine/core/Math.h"
#include "game/framework/ISignal.h"
#include "game/framework/InjectedMono.h"

/// The tutorial hint widget.
class ClickTutoralUi : public InjectedMono {
    SWL_REFLECT(ClickTutoralUi);

  public:
    /// Show or hide the tap hint.
    struct ClickTutorialSignal : ISignal {
        ClickTutorialSignal() = default;
        explicit ClickTutorialSignal(bool isActive) : IsActive(isActive) {}

        bool IsActive = false;
    };
    /// Show or hide the hint anchored at a place (x and y are used).
    struct ClickTutorialAnchorPositionSignal : ISignal {
        ClickTutorialAnchorPositionSignal() = default;
        ClickTutorialAnchorPositionSignal(bool isActive, const engine::Vector3& position)
            : IsActive(isActive), Position(position) {}

        bool IsActive = false;
        engine::Vector3 Position{0};
    };
};
