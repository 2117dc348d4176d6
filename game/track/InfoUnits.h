#pragma once
#include "engine/core/Object.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/framework/InjectedMono.h"
#include "game/framework/MutantSignal.h"
#include "game/framework/TargetGroupControllerSignal.h"
#include "game/framework/UnitSignal.h"

namespace engine {
class Camera;
class Text;
}  // namespace engine
class PlayerController;

/// The count label floating over the crowd: how many units it has. Hidden when the boss engages
/// and at the level's end.
class InfoUnits : public InjectedMono {
    SWL_REFLECT(InfoUnits);

  public:
    void OnSyncStart() override;
    void OnSyncAfterStart() override;
    void LateUpdate() override;
    void Refresh();

  private:
    void TargetGroupControllerSignal(const ::TargetGroupControllerSignal& signal);
    void UnitSignal(const ::UnitSignal& signal);
    void MutantSignal(const ::MutantSignal& signal);
    void FinishSignal(const FinishLevelHandler::FinishSignal& signal);
    void Hide();

    engine::Ref<PlayerController> playerController;
    engine::Ref<engine::GameObject> _canvas;
    engine::Ref<engine::Text> _textLabel;
    engine::Ref<engine::Camera> _camera;
    engine::Ref<engine::Transform> _root;
};
