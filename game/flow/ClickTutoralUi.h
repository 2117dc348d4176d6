#pragma once
// The tutorial hint: a hand that points at a place of the screen and plays a tapping animation.
// It is driven only by its two signals; a level or a track element fires them to show, move or
// hide it.
#include "engine/animation/Animator.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "engine/ui/RectTransform.h"
#include "game/framework/ISignal.h"
#include "game/framework/InjectedMono.h"

class WaitSystem;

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

    void OnSyncStart() override;
    void Show(bool value);
    void OnTutorialSignal(const ClickTutorialSignal& obj);
    void OnTutorialPos(const ClickTutorialAnchorPositionSignal& obj);
    /// Shows the hint at once; its hand starts tapping 0.5 s of game time later (a new start
    /// within that time restarts the delay).
    void StartAnimation();
    /// Hides the hint. A delayed step still pending enables the hand when it fires, while the
    /// hint itself stays hidden.
    void StopAnimation();

  private:
    engine::Ref<engine::RectTransform> _view;
    engine::Ref<engine::Animator> _animator1;
    engine::Ref<WaitSystem> _waitSystem;
    engine::RoutineHandle _routine;
};
