#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "game/crowd/GameEvent.h"
#include "game/crowd/Unit.h"
#include "game/crowd/UnitsLine.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/flow/StartMenu.h"
#include "game/framework/EnemyPlatformSignal.h"
#include "game/framework/FlySignal.h"
#include "game/framework/InjectedMono.h"
#include "game/framework/MutantSignal.h"
#include "game/framework/TriggerPlayerConrollerSignal.h"
#include "game/framework/TurnSignal.h"
#include "game/framework/UnitsLineSignal.h"

class ShopSystem;
class WaitSystem;
namespace engine {
class Image;
class Text;
}  // namespace engine
class Main;
class Mutant;
class Player;
class TargetGroupController;
namespace Manager {
class Input;
}

/// The hub of play: owns the crowd's column of rows (front row first), grows
/// and shrinks it when gates say so, runs it along the track while the finger
/// steers, keeps every row following the one ahead, moves units forward into
/// gaps, and ends the level as lost when no row is left.
///
/// The crowd moves on two anchors: the track point `_rootMain`, which advances
/// along the track, and the lead (`Main`, the track point's first child), which
/// steering shifts sideways.
class PlayerController : public InjectedMono {
    SWL_REFLECT(PlayerController);

  public:
    /// How much the mega unit grows with the crowd's size (the boss fight).
    struct SizeUnitState {
        float low = 1;
        int lowCount = 1;
        float middle = 1.5f;
        int middleCount = 50;
        float hight = 2;
        int hightCount = 100;
        /// Off: the three steps (hight, middle, 1). On: the growth follows the crowd's size along
        /// straight lines through (1 unit, 0), (lowCount, low), (middleCount, middle) and
        /// (hightCount, hight), and stays at hight beyond, so every unit merged shows.
        bool smooth = false;
        /// The total growth of the mega unit merged from `crowd` units.
        float Growth(int crowd) const;
    };
    enum class EDirection : std::int32_t { EForward = 0, EBack = 1, ELeft = 2, ERight = 3 };

    /// The most units a crowd holds. Gates multiply the crowd, and a product no
    /// level could survive (millions of units) would otherwise stall the game
    /// while it instantiates them; AddUnits creates units only up to this size
    /// and logs a warning for the rest.
    static constexpr int kMaxUnits = 5000;
    /// The carry after a platform fight stops this far short of a track element in its way (the
    /// lead's collider is 0.3 deep), is looked for by rays this high above the track point and this
    /// far apart across the track.
    static constexpr float kClearAheadMargin = 0.5f;
    static constexpr float kClearAheadHeight = 0.4f;
    static constexpr float kClearAheadSpacing = 0.5f;

    // Shared values (they outlive a level).
    static int Health;
    static engine::Ref<Unit> _lastUnit;
    static GameEvent<> OnTransformToMegaUnit;

    /// A blow the boss deals to the mega unit (write-only): plays the mega unit's
    /// attack effect, takes the value from Health and pulses the haptics.
    static void TakeDamage(int value);

    void AddUnits(int count);
    void DeleteUnits(int count);
    void MoveUnits(float time = 1.0f);
    void MoveUnits(const engine::Vector3& target);
    /// Places the last row one diameter behind the row before it.
    void SetPositions();
    int GetCountUnits() const;
    engine::Vector3 GetFirstUnit() const;
    /// The running routine every sequence returns to.
    engine::Routine Move(bool test = false, bool regrouping = false);
    void Died();
    engine::Transform* CloneTarget();
    /// A jump: along the flight path's points, then straight on until a landing.
    engine::Routine Fly(std::vector<engine::Vector3> position);
    /// A turn: the track point follows the curve's points, then runs on along `forward`.
    engine::Routine Turn(std::vector<engine::Vector3> position, engine::Vector3 forward);
    /// A platform fight: every unit charges the platform's first enemy while one is left.
    engine::Routine Fight(engine::Ref<EnemyPlatform> platform);
    /// The boss fight: merges the crowd into the mega unit, walks it to
    /// `target` and trades blows with the boss until a level-end signal or the
    /// mega unit's health ends it.
    engine::Routine FightMutant(engine::Vector3 target, engine::Ref<Mutant> mutant);
    /// The mega unit's health bar; `health` is the full health.
    engine::Routine HealthAmount(int health);

    void OnSyncStart() override;
    void OnSyncAfterStart() override;

    // Signal handlers (typed subscriptions made in OnSyncStart).
    void OnStartLevel(const StartMenu::OnStartLevel& signal);
    void FinishSignal(const FinishLevelHandler::FinishSignal& signal);
    void FlySignal(const ::FlySignal& signal);
    void TurnSignal(const ::TurnSignal& signal);
    void TriggerPlayerConrollerSignal(const ::TriggerPlayerConrollerSignal& signal);
    void UnitsLineSignal(const ::UnitsLineSignal& signal);
    void EnemyPlatformSignal(const ::EnemyPlatformSignal& signal);
    void MutantSignal(const ::MutantSignal& signal);

    // Read access for the level's tools (bot, tests, benchmarks).
    const std::vector<engine::Ref<UnitsLine>>& UnitsLines() const { return _unitsLines; }
    Main* GetMain() const { return _main.Get(); }
    engine::Transform* GetRootMain() const { return _rootMain.Get(); }
    UnitsLine* GetUnitTarget() const { return _unitTarget.Get(); }
    float GetLimitOfsetMove() const { return _limitOfsetMove; }
    float GetSensitivityMove() const { return sensitivityMove; }
    float GetDiameter() const { return _diameter; }
    float GetLimitOfsetFly() const { return _limitOfsetFly; }
    float GetSensitivityFly() const { return sensitivityFly; }
    engine::Transform* GetTargetFinish() const { return _targetFinish.Get(); }
    engine::Image* GetImage() const { return _image.Get(); }
    engine::GameObject* GetCanvas() const { return _canvas.Get(); }
    engine::Text* GetHealthText() const { return _healthText.Get(); }
    const SizeUnitState& GetSizeUnitState() const { return _sizeUnitState; }
    /// How high over the mega unit's feet its bar's canvas floats, per unit of its scale (the
    /// bar's own offset from that point is the canvas's business).
    static constexpr float kBarHeight = 2.35f;

  private:
    UnitsLine* FrontRow() const;
    /// The sideways step of a jump's frame: the finger's drag, dropped whole when it would take
    /// the lead to the jump's limit or beyond.
    float FlySteer(float leadLocalX) const;
    /// How far the track point can be carried ahead, up to `distance`, and stop short of the first
    /// track element in the way (a turn, a jump, gates, a coin, a hazard, the finish): what lies
    /// there is met by the run, not jumped over.
    float ClearAhead(float distance) const;
    /// The horizontal axis across a flight path (to the right of its run from first to last
    /// point); the track point's right when the path has no horizontal run.
    engine::Vector3 FlySide(const std::vector<engine::Vector3>& position) const;
    /// Keeps the camera's target group turned like the track point.
    void AlignTargetGroup();
    void RemoveRow(const UnitsLine* row);
    /// Stops the running sequence, whichever it is; every sequence starts through here, so that
    /// only one of them is ever live.
    void StopSequences();

    engine::Ref<WaitSystem> _system;
    engine::Ref<ShopSystem> _shop;  // optional: the start-crowd and power upgrades
    engine::Ref<engine::Image> _image;
    engine::Ref<engine::GameObject> _canvas;
    engine::Ref<engine::Text> _healthText;  ///< the number on the mega unit's bar; optional
    engine::Ref<Unit> _originUnit;
    engine::Ref<UnitsLine> _originUnitsLine;
    engine::Ref<Manager::Input> _input;
    engine::Ref<TargetGroupController> _targetGroupController;
    engine::Ref<engine::Transform> _rootUnits;
    engine::Ref<engine::Transform> _rootMain;
    float _limitOfsetMove = 3;
    float _speed = 1;
    float sensitivityMove = 1;
    float sensitivityFly = 2;
    float _coolDownAttack = 2;
    float _diameter = 0.35f;
    std::vector<engine::Ref<UnitsLine>> _unitsLines;
    float _flyTime = 1;
    float _finishUnitSpeed = 25;
    int _spawCountInit = 3;
    int _takeCount = 5;
    SizeUnitState _sizeUnitState;
    engine::Ref<engine::Transform> _targetFinish;
    engine::Ref<Main> _main;
    engine::Ref<UnitsLine> _unitTarget;
    float _limitOfsetFly = 0;
    engine::Ref<Player> _player;
    engine::Vector3 _mainLocalPasition{0};
    /// The level has ended (won or lost): a mega unit's blow still on its way lands nowhere, and a
    /// boss that falls afterwards wins nothing.
    bool _levelOver = false;
    /// The platform whose fight is the running sequence; none outside a platform fight.
    engine::Ref<EnemyPlatform> _fighting;
};
