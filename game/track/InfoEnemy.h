#pragma once
#include "engine/core/Object.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/framework/EnemySignal.h"
#include "game/framework/InjectedMono.h"

namespace engine {
class Camera;
class Text;
}  // namespace engine
class EnemyPlatform;

/// The count label floating over an enemy platform: how many enemies are left. Hidden once none
/// is left or the level ends.
class InfoEnemy : public InjectedMono {
    SWL_REFLECT(InfoEnemy);

  public:
    void OnSyncStart() override;
    void OnSyncAfterStart() override;
    void LateUpdate() override;
    void Refresh();

  private:
    void EnemySignal(const ::EnemySignal& signal);
    void FinishSignal(const FinishLevelHandler::FinishSignal& signal);

    engine::Ref<EnemyPlatform> _playerConroller;
    engine::Ref<engine::GameObject> _canvas;
    engine::Ref<engine::Text> _textLabel;
    engine::Ref<engine::Transform> _root;
    engine::Ref<engine::Camera> _camera;
};
