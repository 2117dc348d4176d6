#include "game/crowd/UnitsLine.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/framework/SignalBus.h"
#include "game/framework/TargetGroupControllerSignal.h"
#include "game/framework/UnitsLineSignal.h"

int UnitsLine::_maxCount = 3;

namespace {
void Erase(std::vector<engine::Ref<Unit>>& list, const Unit* unit) {
    auto it = std::find_if(list.begin(), list.end(),
                           [unit](const engine::Ref<Unit>& r) { return r.Raw() == unit; });
    if (it != list.end())
        list.erase(it);
}
/// The unit seated on a dot. A unit that has died stays on its dot until the frame ends; it is no
/// longer seated: gap filling must not move it into another row's list (which would keep it listed
/// after it is gone) and it is no longer the crowd's first unit.
Unit* SeatedUnit(engine::Transform* dot) {
    if (!dot)
        return nullptr;
    for (int i = 0; i < dot->ChildCount(); ++i) {
        Unit* u = dot->GetChild(i)->GetGameObject()->GetComponent<Unit>();
        if (u && !u->IsDied() && !u->IsDestroyPending())
            return u;
    }
    return nullptr;
}
}  // namespace

bool UnitsLine::Gone() const {
    return !engine::Alive(this) || IsDestroyPending();
}

engine::Transform* UnitsLine::Dot(int index) const {
    if (index < 0 || index >= DotsCount())
        return nullptr;
    return _dots[static_cast<std::size_t>(index)].Get();
}

void UnitsLine::AddUnit(Unit* unit) {
    _units.emplace_back(unit);
}

void UnitsLine::RemoveUnit(Unit* unit) {
    if (!unit)
        return;
    Erase(_units, unit);
    unit->Died(false, true);
    // A hit absorbed by the last listed unit sends no death signal, but the row is empty all the
    // same: it ends now rather than linger with nobody counted in it.
    if (_units.empty())
        Died();
}

Unit* UnitsLine::GetLastUnit() const {
    if (_units.empty())
        return nullptr;
    return _units.back().Get();
}

Unit* UnitsLine::GetFirstUnit() const {
    if (_units.empty())
        return nullptr;
    for (int i = 0; i < 3; ++i)
        if (Unit* u = SeatedUnit(Dot(i)))
            return u;
    return nullptr;
}

Unit* UnitsLine::GetTwoUnit() const {
    if (_units.size() < 2)
        return GetFirstUnit();
    return SeatedUnit(Dot(1));
}

void UnitsLine::SetRandomSpeed(float speed) {
    for (const auto& u : _units)
        if (Unit* unit = u.Get())
            unit->SetSpeed(speed);
}

void UnitsLine::Init(int count) {
    engine::Transform* self = GetTransform();
    _dots.clear();
    for (int i = 0; i < self->ChildCount(); ++i)
        _dots.emplace_back(self->GetChild(i));
    if (_signalBus)
        _signalBus->Sub(this, &UnitsLine::UnitSignal);
    std::vector<engine::Ref<engine::Transform>> added;
    if (Unit* origin = _originUnit.Get()) {
        for (int i = 0; i < count; ++i) {
            Unit* u = engine::Instantiate(*origin, self);
            _units.emplace_back(u);
            added.emplace_back(u->GetTransform());
        }
    }
    SetPositions();
    if (_signalBus) {
        _signalBus->Fire(TargetGroupControllerSignal(std::move(added), true));
        _signalBus->Sub(this, &UnitsLine::FinishSignal);
    }
}

void UnitsLine::SetPositions() {
    for (std::size_t i = 0; i < _units.size(); ++i) {
        Unit* u = _units[i].Get();
        engine::Transform* dot = Dot(static_cast<int>(i));
        if (!u || !dot)
            continue;
        engine::Transform* t = u->GetTransform();
        t->SetParent(dot, false);
        t->SetLocalRotation(engine::math::Identity());
        t->SetLocalPosition(engine::Vector3(0));
    }
}

void UnitsLine::Move(const engine::Vector3& target, float t) {
    if (Gone())
        return;
    engine::Transform* self = GetTransform();
    const engine::Vector3 p = self->GetPosition();
    // Looking at the target: a row that runs straight keeps its rotation, so it is not set again.
    if (glm::length(target - p) >= 1e-6f) {
        const engine::Quaternion look = engine::math::LookRotation(target - p);
        if (engine::math::Angle(look, self->GetRotation()) > 0.01f)
            self->SetRotation(look);
    }
    const float f = std::clamp(std::min(t, 1.0f), 0.0f, 1.0f);
    if (f > 0)
        self->SetPosition(p + (target - p) * f);
    for (const auto& u : _units)
        if (Unit* unit = u.Get())
            unit->Move(0.3f * t);
}

void UnitsLine::AgentMove(const engine::Vector3& target) {
    if (Gone())
        return;
    for (const auto& u : _units)
        if (Unit* unit = u.Get())
            unit->AgentMove(target);
}

void UnitsLine::Regrouping() {
    for (const auto& u : _units)
        if (Unit* unit = u.Get())
            unit->AgentMove();
}

void UnitsLine::ComeOut() {
    for (const auto& u : _units)
        if (Unit* unit = u.Get())
            unit->ComeOut();
}

void UnitsLine::ComeIn() {
    // Newest detached first: each is then the scene's last root and leaves it without shifting the
    // others (a big crowd re-forming took quadratic time the other way round).
    for (auto it = _units.rbegin(); it != _units.rend(); ++it)
        if (Unit* unit = it->Get())
            unit->ComeIn();
}

void UnitsLine::Animation(Unit::State state) {
    if (Gone())
        return;
    for (const auto& u : _units)
        if (Unit* unit = u.Get())
            unit->Animation(state);
}

void UnitsLine::ChechAnimation(const engine::Vector3& target) {
    if (Gone())
        return;
    for (const auto& u : _units)
        if (Unit* unit = u.Get()) {
            const float d = engine::math::Distance(unit->GetTransform()->GetPosition(), target);
            unit->Animation(d < 3.0f ? Unit::State::Idie : Unit::State::Run);
        }
}

void UnitsLine::LvlUp(bool anim, engine::Vector2 scale, std::shared_ptr<engine::Material> material) {
    for (const auto& u : _units)
        if (Unit* unit = u.Get())
            unit->LvlUp(anim, scale, material);
}

bool UnitsLine::CheckDot(int index) const {
    return SeatedUnit(Dot(index)) != nullptr;
}

bool UnitsLine::AllDotsSeated() const {
    // Listed units that are seated, each on a dot of its own, fill every dot.
    if (_units.size() == _dots.size()) {
        const engine::Transform* on[3] = {nullptr, nullptr, nullptr};
        bool seated = _units.size() <= 3;
        for (std::size_t i = 0; seated && i < _units.size(); ++i) {
            const Unit* u = _units[i].Get();
            seated = u && !u->IsDied() && !u->IsDestroyPending();
            if (!seated)
                break;
            on[i] = u->GetTransform()->GetParent();
            seated = false;
            for (const auto& d : _dots)
                seated = seated || d.Raw() == on[i];
            for (std::size_t j = 0; seated && j < i; ++j)
                seated = on[j] != on[i];
        }
        if (seated)
            return true;
    }
    for (int k = 0; k < DotsCount(); ++k)
        if (!CheckDot(k))
            return false;
    return true;
}

Unit* UnitsLine::GetUnit(int index) {
    Unit* u = SeatedUnit(Dot(index));
    if (!u)
        return nullptr;
    Erase(_units, u);
    return u;
}

void UnitsLine::SetUnit(int dot, Unit* unit) {
    engine::Transform* d = Dot(dot);
    if (!unit || !d)
        return;
    unit->GetTransform()->SetParent(d, true);
    _units.emplace_back(unit);
}

void UnitsLine::UnitSignal(const ::UnitSignal& signal) {
    if (!_units.empty())
        Erase(_units, signal.unit.Raw());
    if (_units.empty())
        Died();
}

void UnitsLine::FinishSignal(const FinishLevelHandler::FinishSignal&) {}

void UnitsLine::DropGoneUnits() {
    std::erase_if(_units, [](const engine::Ref<Unit>& u) { return !u; });
}

void UnitsLine::Died() {
    if (Gone())
        return;
    // A unit that absorbed a hit left the list but still sits on its dot; destroying the row
    // would take it along unannounced. It leaves the row first and dies once the row is gone
    // (so its signal cannot empty this row a second time).
    std::vector<engine::Ref<Unit>> seated;
    for (int i = 0; i < DotsCount(); ++i)
        while (Unit* u = SeatedUnit(Dot(i))) {
            u->GetTransform()->SetParent(nullptr, true);
            seated.emplace_back(u);
        }
    if (_signalBus)
        _signalBus->Fire(UnitsLineSignal(engine::Ref<UnitsLine>(this)));
    engine::Destroy(GetGameObject());
    for (const auto& r : seated)
        if (Unit* u = r.Get()) {
            u->hp = 1;
            u->Died(false, true);
        }
}

SWL_TYPE(UnitsLine, InjectedMono) {
    t.Field("_originUnit", &UnitsLine::_originUnit);
    t.Field("_units", &UnitsLine::_units);
}
