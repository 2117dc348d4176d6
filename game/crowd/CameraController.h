#pragma once
#include <cstdint>

#include "engine/core/Object.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/framework/CameraControllerSignal.h"
#include "game/framework/InjectedMono.h"

namespace engine {
class Animator;
class VirtualCamera;
}  // namespace engine
struct CameraControllerSignal;
struct MutantSignal;

/// The camera rig's mode switch. The rig's animation controller has one state
/// per view and the rig makes the view of the current state live; this
/// behaviour only changes that state and aims the fight and finish views.
class CameraController : public InjectedMono {
    SWL_REFLECT(CameraController);

  public:
    using State = CameraControllerState;

    /// The animation states that stand for the views.
    static constexpr const char* kRootMain = "RootMain";
    static constexpr const char* kMain = "Main";
    static constexpr const char* kFight = "Fight";
    static constexpr const char* kTargetGrpop = "TargetGrpop";
    static constexpr const char* kFinish = "Finish";
    /// The closer view of the boss fight, once the mega unit has reached the boss (a rig without
    /// it keeps the running view for the fight).
    static constexpr const char* kBoss = "Boss";

    void OnSyncStart() override;

    void CameraControllerSignal(const ::CameraControllerSignal& signal);
    void FinishSignal(const FinishLevelHandler::FinishSignal& signal);
    /// The boss's fall: a beat of the live view (shake and a quick close-in), when the rig sets one.
    void MutantSignal(const ::MutantSignal& signal);

    engine::VirtualCamera* GetVirtualCameraMain() const { return _virtualCameraMain.Get(); }
    engine::VirtualCamera* GetVirtualCameraGroup() const { return _virtualCameraGroup.Get(); }
    engine::VirtualCamera* GetVirtualCameraFight() const { return _virtualCameraFight.Get(); }
    engine::VirtualCamera* GetVirtualCameraFinish() const { return _virtualCameraFinish.Get(); }
    engine::VirtualCamera* GetVirtualCameraBoss() const { return _virtualCameraBoss.Get(); }
    engine::Animator* GetAnimator() const { return _animator.Get(); }

  private:
    void SwitchTo(const char* state);

    engine::Ref<engine::VirtualCamera> _virtualCameraMain;
    engine::Ref<engine::VirtualCamera> _virtualCameraGroup;
    engine::Ref<engine::VirtualCamera> _virtualCameraFight;
    engine::Ref<engine::VirtualCamera> _virtualCameraFinish;
    engine::Ref<engine::VirtualCamera> _virtualCameraBoss;  ///< optional
    engine::Ref<engine::Animator> _animator;
    float _beatShake = 0;  ///< world units; 0 with _beatZoom 0: no beat
    float _beatZoom = 0;   ///< degrees of field of view
    float _beatTime = 0.6f;
};
