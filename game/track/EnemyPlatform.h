#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/framework/UnitSignal.h"
#include "game/track/Obstacle.h"

class Enemy;
class Main;

/// A group of enemies standing on the track. When the crowd's lead enters the platform's trigger
/// the fight begins: the platform tells the crowd and the camera, and every enemy runs at the
/// crowd's front. Contacts trade one for one (Enemy); when the last enemy is gone the platform
/// announces its end and removes its behaviour.
class EnemyPlatform : public Obstacle {
    SWL_REFLECT(EnemyPlatform);

  public:
    int GetCount() const { return static_cast<int>(_enemies.size()); }
    /// World position of the first living enemy; the zero vector once none is left.
    engine::Vector3 GetMainPosition() const;
    engine::Vector3 GetTarget() const { return GetMainPosition(); }
    const std::vector<engine::Ref<Enemy>>& Enemies() const { return _enemies; }
    bool IsFighting() const { return static_cast<bool>(_play); }

    void OnSyncStart() override;
    void OnCollisionEnter(const engine::Collision&) override {}
    void OnTriggerEnter(engine::Collider& other) override;
    void Play(Unit&) override {}
    /// Places the enemy just appended to the list in the formation.
    void SetPositions();
    /// The platform's end: announced once, then the behaviour goes.
    void Died();

  private:
    engine::Routine Play(engine::Ref<Main> main);
    void UnitSignal(const ::UnitSignal& signal);
    void FinishSignal(const FinishLevelHandler::FinishSignal& signal);
    bool Gone() const;

    engine::Ref<engine::Transform> _targetCamera;
    engine::Ref<engine::Transform> _rootUnits;
    float _diameter = 0.35f;
    std::vector<engine::Ref<Enemy>> _enemies;
    engine::RoutineHandle _play;
};
