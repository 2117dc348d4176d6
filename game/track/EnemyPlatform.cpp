/*
 * Runs a platform of enemies from set-up to its end. At start the children of the units' root are
 * collected and placed in formation, and the signals are subscribed to. The lead's entry starts a
 * routine that sends the enemies after it, while unit signals shrink the shared list until its
 * emptying ends the platform. The level's finish instead halts the chase and leaves the enemies
 * standing.
 */
#include "game/track/EnemyPlatform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "game/crowd/CameraController.h"
#include "game/crowd/Main.h"
#include "game/framework/CameraControllerSignal.h"
#include "game/framework/EnemyPlatformSignal.h"
#include "game/framework/SignalBus.h"
#include "game/track/Enemy.h"

bool EnemyPlatform::Gone() const {
    // A pending destroy counts as gone, so a signal arriving between Died and the actual removal
    // does nothing.
    return !engine::Alive(this) || IsDestroyPending();
}

engine::Vector3 EnemyPlatform::GetMainPosition() const {
    if (Gone())
        return engine::Vector3(0);
    for (const auto& e : _enemies)
        if (Enemy* enemy = e.Get())
            return enemy->GetTransform()->GetPosition();
    return engine::Vector3(0);
}

void EnemyPlatform::OnSyncStart() {
    // The platform keeps the body set-up of its scene data: no Obstacle start here.
    if (engine::Transform* root = _rootUnits.Get()) {
        const int n = root->ChildCount();
        for (int i = 0; i < n; ++i) {
            Enemy* enemy = root->GetChild(i)->GetGameObject()->GetComponent<Enemy>();
            if (!enemy)
                continue;
            _enemies.emplace_back(enemy);
            // Called after each append because it places only the last entry, relative to ones
            // already placed.
            SetPositions();
        }
    }
    if (_signalBus) {
        _signalBus->Sub(this, &EnemyPlatform::UnitSignal);
        _signalBus->Sub(this, &EnemyPlatform::FinishSignal);
    }
}

void EnemyPlatform::SetPositions() {
    const std::size_t n = _enemies.size();
    // The first enemy keeps its scene position as the anchor; this also keeps k - 3 below from
    // underflowing.
    if (n <= 1)
        return;
    const std::size_t k = n - 1;
    Enemy* added = _enemies[k].Get();
    if (!added)
        return;
    const float d = _diameter;
    Enemy* reference = nullptr;
    engine::Vector3 offset(0);
    // Entries 0, 3, 6 form the centre column, each one diameter behind the last; the two after
    // each stand half a diameter to its right and left. With 0.35, entry 4 is 0.175 right of entry
    // 3, which is 0.35 behind entry 0.
    switch (k % 3) {
        case 1:
            reference = _enemies[k - 1].Get();
            if (reference)
                offset = reference->GetTransform()->Right() * d * 0.5f;
            break;
        case 2:
            reference = _enemies[k - 2].Get();
            if (reference)
                offset = -reference->GetTransform()->Right() * d * 0.5f;
            break;
        default:
            reference = _enemies[k - 3].Get();
            if (reference)
                offset = -reference->GetTransform()->Forward() * d;
            break;
    }
    if (!reference)
        return;
    engine::Transform* r = reference->GetTransform();
    added->GetTransform()->SetPositionAndRotation(r->GetPosition() + offset, r->GetRotation());
}

void EnemyPlatform::OnTriggerEnter(engine::Collider& other) {
    if (Gone() || _play)
        return;
    Main* main = other.GetGameObject()->GetComponent<Main>();
    if (!main)
        return;
    _play = StartRoutine(Play(engine::Ref<Main>(main)));
}

engine::Routine EnemyPlatform::Play(engine::Ref<Main> main) {
    // Turned off so that later contacts cannot begin the fight again.
    if (engine::Collider* trigger = GetComponent<engine::Collider>())
        trigger->SetEnabled(false);
    if (_signalBus) {
        _signalBus->Fire(EnemyPlatformSignal(true, engine::Ref<EnemyPlatform>(this)));
        _signalBus->Fire(CameraControllerSignal(CameraController::State::Fight, _targetCamera));
    }
    for (const auto& e : _enemies)
        if (Enemy* enemy = e.Get())
            enemy->Animation(Unit::State::Run);
    while (!_enemies.empty()) {
        const Main* lead = main.Get();
        // With no lead to chase the routine ends, but UnitSignal can still empty the list and end
        // the platform.
        if (!lead)
            co_return;
        const engine::Vector3 target = lead->GetTarget();
        const Enemy* first = _enemies.front().Get();
        // The target takes the front enemy's height, so only the lead's x and z steer the chase.
        // It is renewed each fixed step because the lead moves.
        const float y = first ? first->GetTransform()->GetPosition().y : target.y;
        for (const auto& e : _enemies)
            if (Enemy* enemy = e.Get())
                enemy->AgentMove(engine::Vector3(target.x, y, target.z));
        co_await engine::NextFixedStep();
    }
}

void EnemyPlatform::UnitSignal(const ::UnitSignal& signal) {
    if (Gone())
        return;
    // Matched by pointer alone, without touching the unit; a unit that is not in this list removes
    // nothing.
    const Unit* unit = signal.unit.Raw();
    auto it = std::find_if(_enemies.begin(), _enemies.end(),
                           [unit](const engine::Ref<Enemy>& e) { return e.Raw() == unit; });
    if (it != _enemies.end())
        _enemies.erase(it);
    if (_enemies.empty())
        Died();
}

void EnemyPlatform::Died() {
    if (Gone())
        return;
    if (_play)
        StopAllRoutines();
    if (_signalBus)
        _signalBus->Fire(EnemyPlatformSignal(false, engine::Ref<EnemyPlatform>(this)));
    engine::Destroy(this);
}

void EnemyPlatform::FinishSignal(const FinishLevelHandler::FinishSignal&) {
    if (Gone())
        return;
    StopAllRoutines();
    for (const auto& e : _enemies) {
        Enemy* enemy = e.Get();
        if (!enemy)
            continue;
        // Ending the routine only stops new targets; the agent is disabled too, so it does not
        // walk on to its last one.
        if (engine::NavMeshAgent* agent = enemy->GetAgent())
            agent->SetEnabled(false);
        enemy->Animation(Unit::State::Idie);
    }
}

SWL_TYPE(EnemyPlatform, Obstacle) {
    t.Field("_targetCamera", &EnemyPlatform::_targetCamera);
    t.Field("_rootUnits", &EnemyPlatform::_rootUnits);
    t.Field("_diameter", &EnemyPlatform::_diameter);
    t.Field("_enemies", &EnemyPlatform::_enemies);
}
