#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/render/Material.h"
#include "game/crowd/Unit.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/framework/InjectedMono.h"
#include "game/framework/UnitSignal.h"

/// One row of the crowd: up to three units on the row's dots. The controller
/// moves rows like the links of a chain; a row passes orders on to its units
/// and removes itself once empty.
///
/// A row knows its units twice: as members (`_units`, in joining order) and as
/// seated children of its dots. The two agree except while a unit that absorbed
/// a hit has left the list but still sits on its dot.
class UnitsLine : public InjectedMono {
    SWL_REFLECT(UnitsLine);

  public:
    void AddUnit(Unit* unit);
    /// Leaves the list and takes one hit.
    void RemoveUnit(Unit* unit);
    std::vector<engine::Ref<Unit>> GetUnits() const { return _units; }
    int GetCount() const { return static_cast<int>(_units.size()); }
    bool IsFullLineUnits() const { return GetCount() == _maxCount; }
    static int GetMaxCount() { return _maxCount; }
    Unit* GetLastUnit() const;
    /// The unit on the first seated dot of 0, 1, 2; none when the list is empty.
    Unit* GetFirstUnit() const;
    Unit* GetTwoUnit() const;
    int DotsCount() const { return static_cast<int>(_dots.size()); }
    void SetRandomSpeed(float speed);

    void Init(int count);
    void SetPositions();
    virtual void Move(const engine::Vector3& target, float t);
    void AgentMove(const engine::Vector3& target);
    void Regrouping();
    void ComeOut();
    void ComeIn();
    void Animation(Unit::State state);
    void ChechAnimation(const engine::Vector3& target);
    void LvlUp(bool anim, engine::Vector2 scale, std::shared_ptr<engine::Material> material);
    /// Whether a living unit sits on the dot (one that has just died no longer counts).
    bool CheckDot(int index) const;
    /// Whether every dot passes CheckDot. A row whose listed units sit one on each dot answers
    /// without looking under its dots: gap filling asks it of every row behind a gap each frame.
    bool AllDotsSeated() const;
    /// Takes the unit seated on a dot out of this row (it stays where it is);
    /// none for an empty dot or one whose unit has just died.
    Unit* GetUnit(int index);
    /// Seats a unit from another row on a dot of this one, keeping its world
    /// pose.
    void SetUnit(int dot, Unit* unit);
    void Died();
    /// Forgets listed units that were destroyed without a signal.
    void DropGoneUnits();

    /// Gone: destroyed, or its destruction is pending at the end of this frame.
    bool Gone() const;

  private:
    void UnitSignal(const ::UnitSignal& signal);
    void FinishSignal(const FinishLevelHandler::FinishSignal& signal);
    engine::Transform* Dot(int index) const;

    engine::Ref<Unit> _originUnit;
    std::vector<engine::Ref<Unit>> _units;
    std::vector<engine::Ref<engine::Transform>> _dots;
    static int _maxCount;
};
