/*
 * Runs the player's crowd from the start of the level to its end: rows of units trail a lead,
 * which rides a track point and is shifted sideways by the finger. Signals pick the phase
 * (running, flying, turning, platform fight, boss fight), and each handler stops the routines in
 * progress before it starts the next one, so two phases do not move the crowd at once. The front
 * row follows the lead and each further row follows the one ahead, with gaps filled from behind.
 * Losing the last row, or all health in the boss fight, ends the level through Died.
 */
#include "game/crowd/PlayerController.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/cameras/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Graphic.h"
#include "game/audio/SoundBank.h"
#include "game/crowd/CameraController.h"
#include "game/crowd/Input.h"
#include "game/crowd/Main.h"
#include "game/crowd/Player.h"
#include "game/crowd/TargetGroupController.h"
#include "game/framework/CameraControllerSignal.h"
#include "game/framework/SignalBus.h"
#include "game/framework/TargetGroupControllerSignal.h"
#include "game/framework/WaitSystem.h"
#include "game/framework/WindlinesSignal.h"
#include "game/services/ShopSystem.h"
#include "game/track/EnemyPlatform.h"
#include "game/track/Mutant.h"
#include "game/ui/HapticHandler.h"
#include "game/ui/SoundHandler.h"

// In the boss fight this is first the number of units and then, once the mega unit reaches the
// boss, that number times its hit points. TakeDamage lowers it without a floor, so it can pass
// below 0.
int PlayerController::Health = 0;
// The mega unit of the boss fight, chosen in FightMutant. Other methods test it first, as there is
// none before that fight.
engine::Ref<Unit> PlayerController::_lastUnit;
GameEvent<> PlayerController::OnTransformToMegaUnit;

UnitsLine* PlayerController::FrontRow() const {
    return _unitsLines.empty() ? nullptr : _unitsLines.front().Get();
}

void PlayerController::OnSyncStart() {
    _player.Reset(GetComponent<Player>());
    if (engine::GameObject* canvas = _canvas.Get())
        canvas->SetActive(false);
    // The lead has to be the first child of the track point. Without it Move logs an error and
    // ends, and the crowd does not run.
    if (engine::Transform* root = _rootMain.Get(); root && root->ChildCount() > 0)
        _main.Reset(root->GetChild(0)->GetGameObject()->GetComponent<Main>());
    if (engine::Transform* rows = _rootUnits.Get()) {
        const int n = rows->ChildCount();
        for (int i = 0; i < n; ++i) {
            UnitsLine* row = rows->GetChild(i)->GetGameObject()->GetComponent<UnitsLine>();
            if (!row)
                continue;
            // The order of the children becomes the order of the column: index 0 is the front row,
            // and code below relies on that.
            _unitsLines.emplace_back(row);
            row->Init(_spawCountInit);
            // Called once per row because it places only the last row, measured from the one
            // before it.
            SetPositions();
        }
    }
    if (_signalBus) {
        _signalBus->Sub(this, &PlayerController::OnStartLevel);
        _signalBus->Sub(this, &PlayerController::FinishSignal);
        _signalBus->Sub(this, &PlayerController::FlySignal);
        _signalBus->Sub(this, &PlayerController::TurnSignal);
        _signalBus->Sub(this, &PlayerController::TriggerPlayerConrollerSignal);
        _signalBus->Sub(this, &PlayerController::UnitsLineSignal);
        _signalBus->Sub(this, &PlayerController::EnemyPlatformSignal);
        _signalBus->Sub(this, &PlayerController::MutantSignal);
    }
}

void PlayerController::OnSyncAfterStart() {
    if (_unitsLines.empty()) {
        engine::Log::Error("PlayerController: the crowd has no row under _rootUnits");
        return;
    }
    // Remembers the front row, whose loss makes UnitsLineSignal pull the track point back.
    _unitTarget = _unitsLines.front();
    if (const ShopSystem* shop = _shop.Get())
        AddUnits(shop->StartCrowdBonus());
}

// Puts the last row one _diameter behind the row before it, against the track point's forward
// direction. The rows ahead must already stand in place; a single row is left where it is.
void PlayerController::SetPositions() {
    if (_unitsLines.size() < 2 || !_rootMain)
        return;
    UnitsLine* last = _unitsLines.back().Get();
    UnitsLine* before = _unitsLines[_unitsLines.size() - 2].Get();
    if (!last || !before)
        return;
    last->GetTransform()->SetPosition(before->GetTransform()->GetPosition() -
                                      _rootMain->Forward() * _diameter);
}

int PlayerController::GetCountUnits() const {
    int n = 0;
    for (const auto& r : _unitsLines)
        if (UnitsLine* row = r.Get())
            n += row->GetCount();
    return n;
}

// The zero vector stands for "no unit", both for an empty column and for a front row without
// units.
engine::Vector3 PlayerController::GetFirstUnit() const {
    UnitsLine* front = FrontRow();
    if (!front)
        return engine::Vector3(0);
    Unit* u = front->GetFirstUnit();
    return u ? u->GetTransform()->GetPosition() : engine::Vector3(0);
}

// Works in three steps: it creates the units, seats them in the rows from front to back while
// adding rows as needed, and then announces the seated ones in a single signal. A count of 0 or
// less does nothing and fires nothing.
void PlayerController::AddUnits(int count) {
    if (count <= 0)
        return;
    // With 3 places left and 10 units asked for, 3 are created and 7 are reported as left out.
    const int room = std::max(0, kMaxUnits - GetCountUnits());
    if (count > room) {
        engine::Log::Warningf(
            "AddUnits: the crowd holds at most {} units; {} of "
            "the {} asked for are not created",
            kMaxUnits, count - room, count);
        count = room;
    }
    Unit* origin = _originUnit.Get();
    if (!origin || count == 0)
        return;
    // GetCurrentConfig has a meaning only from level 1 on. From then on each new unit is given the
    // scale and material of the level reached, to match the rest of the crowd.
    const bool levelled = Player::LVL() >= 1 && _player;
    std::vector<Unit*> created;
    created.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Unit* u = engine::Instantiate(*origin);
        u->GetGameObject()->SetName(fmt::format("Clone{0}", i));
        u->Animation(Unit::State::Run);
        if (levelled) {
            const Player::Config& config = _player->GetCurrentConfig();
            u->LvlUp(false, config.scale, config.material);
        }
        created.push_back(u);
    }

    std::size_t next = 0;
    std::size_t r = 0;
    // The row index r moves on only past a row that is full or gone, so one row takes units until
    // it has no place left. Adding a row uses up no unit: the loop comes round again and finds the
    // new row at the same index.
    while (next < created.size()) {
        if (r >= _unitsLines.size()) {
            UnitsLine* origRow = _originUnitsLine.Get();
            if (!origRow || !_rootUnits) {
                engine::Log::Error("AddUnits: no row pre-built object to extend the column with");
                break;
            }
            UnitsLine* row = engine::Instantiate(*origRow, _rootUnits.Get());
            // The new row starts with no units of its own, so that the ones already created fill
            // it.
            row->Init(0);
            _unitsLines.emplace_back(row);
            SetPositions();
            continue;
        }
        UnitsLine* row = _unitsLines[r].Get();
        if (!row || row->IsFullLineUnits() || row->Gone()) {
            ++r;
            continue;
        }
        Unit* u = created[next++];
        u->GetTransform()->SetParent(row->GetTransform(), true);
        row->AddUnit(u);
        row->SetPositions();
    }
    // Units no row took (no row template): they would stand about unseated.
    for (std::size_t i = next; i < created.size(); ++i)
        engine::Destroy(created[i]->GetGameObject());
    // Cuts the units just destroyed out of the list, so the signal names only those that have a
    // place in a row.
    created.resize(next);

    std::vector<engine::Ref<engine::Transform>> targets;
    targets.reserve(created.size());
    for (Unit* u : created)
        targets.emplace_back(u->GetTransform());
    if (_signalBus)
        _signalBus->Fire(TargetGroupControllerSignal(std::move(targets), true));
}

// Takes units from the back of the column: the last unit of the last row, until count reaches 0 or
// no row is left. With rows of 5 and 2 and a count of 3, the last row loses both its units and is
// dropped, and the front row loses one. The signal is fired even when nothing was removed, with an
// empty list.
void PlayerController::DeleteUnits(int count) {
    std::vector<engine::Ref<engine::Transform>> removed;
    if (count >= 1) {
        // Counts down the rows that may still be dropped, which bounds the loop by the number of
        // rows at the start.
        int b = static_cast<int>(_unitsLines.size()) - 1;
        while (b >= 0 && !_unitsLines.empty()) {
            UnitsLine* last = _unitsLines.back().Get();
            if (!last) {
                _unitsLines.pop_back();
                --b;
                continue;
            }
            if (last->GetCount() >= 1) {
                Unit* u = last->GetLastUnit();
                if (!u) {
                    // A listed unit destroyed behind the row's back: not a removal.
                    last->DropGoneUnits();
                    // Neither count nor b changes here: the row has tidied its list, and the same
                    // row is looked at again.
                    continue;
                }
                removed.emplace_back(u->GetTransform());
                last->RemoveUnit(u);
                if (--count == 0)
                    break;
            } else {
                last->Died();
                // The row's announcement takes it out of the column; a row that could not
                // announce itself (already on its way out) must not stall the loop either.
                if (!_unitsLines.empty() && _unitsLines.back().Raw() == last)
                    _unitsLines.pop_back();
                --b;
            }
        }
    }
    if (_signalBus)
        _signalBus->Fire(TargetGroupControllerSignal(std::move(removed), false));
    if (_unitsLines.empty())
        Died();
}

// Moves the column like a train: the front row goes towards the lead, and each next row towards
// the place the row ahead has just reached. The step depends on how far the lead is from its
// stored previous position, so UpdatePrevPositions has to be called before the lead moves in a
// frame.
void PlayerController::MoveUnits(float time) {
    if (_unitsLines.empty())
        return;
    Main* main = _main.Get();
    if (!main)
        return;
    const engine::Vector3 lead = main->GetTransform()->GetPosition();
    const float m = engine::math::Distance(lead, main->GetPrevPositions());
    const float d = _diameter;
    // The follow factor is the lead's movement in row spacings, less one whole spacing if it moved
    // further than that. With a spacing of 1, a move of 0.2 gives 0.2 and a move of 1.5 gives 0.5,
    // each times `time`.
    const float t = (m > d ? m - d : m) / d * time;

    engine::Vector3 target = lead;
    for (const auto& r : _unitsLines) {
        UnitsLine* row = r.Get();
        if (!row)
            continue;
        row->Move(target, t);
        target = row->GetTransform()->GetPosition();
    }

    // Gap filling: a unit steps up into the empty dot of the same index in the
    // row ahead.
    std::size_t i = 0;
    // Full rows at the front need nothing. If the whole column is full there is no gap to fill.
    while (i < _unitsLines.size() && _unitsLines[i] && _unitsLines[i]->IsFullLineUnits())
        ++i;
    if (i == _unitsLines.size())
        return;
    // Goes from front to back, so the row that was asked for units is the next one to be filled
    // from behind. The last row has nobody behind it and is left as it is.
    for (; i + 1 < _unitsLines.size(); ++i) {
        UnitsLine* row = _unitsLines[i].Get();
        UnitsLine* behind = _unitsLines[i + 1].Get();
        if (!row || !behind || row->AllDotsSeated())
            continue;
        const int dots = row->DotsCount();
        for (int k = 0; k < dots; ++k)
            if (!row->CheckDot(k))
                row->SetUnit(k, behind->GetUnit(k));
    }
}

// Used in a platform fight: the rows send their units to a point through their agents and do not
// trail the lead.
void PlayerController::MoveUnits(const engine::Vector3& target) {
    for (const auto& r : _unitsLines)
        if (UnitsLine* row = r.Get())
            row->AgentMove(target);
}

// The running phase. With `test` the lead first walks back to the track point, as after a flight;
// with `regrouping` the rows are first formed up again after a platform fight. A plain start or
// the end of a turn passes false for both. The run lasts until the column is empty or
// StopSequences ends it.
engine::Routine PlayerController::Move(bool test, bool regrouping) {
    co_await engine::NextFrame();
    if (_signalBus)
        _signalBus->Fire(WindlinesSignal(false));
    if (!_main || !_rootMain) {
        engine::Log::Error("PlayerController: the crowd has no track point or lead");
        co_return;
    }
    _main->GetTransform()->SetForward(_rootMain->Forward());
    if (_signalBus)
        _signalBus->Fire(CameraControllerSignal(CameraController::State::Root, nullptr));

    if (test) {
        // The lead walks back to the track point first.
        while (_main && _rootMain &&
               engine::math::Distance(_main->GetTransform()->GetPosition(), _rootMain->GetPosition()) >=
                   0.1f) {
            co_await engine::NextFrame();
            // The references are tested again after each wait, because the objects may have been
            // destroyed in between.
            if (!_main || !_rootMain)
                co_return;
            engine::Transform* lead = _main->GetTransform();
            // The old position is stored before the lead moves, so that MoveUnits can measure this
            // frame's step.
            _main->UpdatePrevPositions();
            lead->SetPosition(engine::math::MoveTowards(lead->GetPosition(), _rootMain->GetPosition(),
                                                        _speed * engine::Time::DeltaTime()));
            MoveUnits(1.0f);
        }
    }

    if (regrouping && _main && _rootMain) {
        // The order matters: the rows let their units go, are lined up and brought to the lead,
        // and only then take the units back in.
        for (const auto& r : _unitsLines)
            if (UnitsLine* row = r.Get())
                row->ComeOut();
        UnitsLine* ahead = nullptr;
        for (const auto& r : _unitsLines)
            if (UnitsLine* row = r.Get()) {
                // The front row sits at the local origin and each next one a spacing further back:
                // with a _diameter of 1 the third row is 2 behind the first.
                row->GetTransform()->SetLocalPosition(ahead ? ahead->GetTransform()->GetLocalPosition() -
                                                                  _rootMain->Forward() * _diameter
                                                            : engine::Vector3(0));
                ahead = row;
            }
        if (engine::Transform* rows = _rootUnits.Get())
            rows->SetPosition(_main->GetTransform()->GetPosition());
        // Back to front, the reverse of letting go (see UnitsLine::ComeIn).
        for (auto it = _unitsLines.rbegin(); it != _unitsLines.rend(); ++it)
            if (UnitsLine* row = it->Get())
                row->ComeIn();
        for (const auto& r : _unitsLines)
            if (UnitsLine* row = r.Get())
                row->Regrouping();
        // Leaves the units a second to regroup before the track point starts to move again.
        co_await engine::WaitSeconds(1.0);
    }

    if (!_main || !_rootMain)
        co_return;
    _main->GetTransform()->SetRotation(_rootMain->GetRotation());

    while (!_unitsLines.empty()) {
        co_await engine::NextFrame();
        Main* main = _main.Get();
        engine::Transform* root = _rootMain.Get();
        if (!main || !root)
            co_return;
        // Stored before the track point advances, since the lead rides on it and both movements of
        // this frame have to count in MoveUnits.
        main->UpdatePrevPositions();
        Manager::Input* input = _input.Get();
        // The axis is in screen widths, so a drag of 0.02 widths at a sensitivity of 10 asks for a
        // step of 0.2.
        const float s = (input ? input->GetAxis().x : 0.0f) * sensitivityMove;
        root->SetPosition(root->GetPosition() + root->Forward() * _speed * engine::Time::DeltaTime());
        const float x = main->GetTransform()->GetLocalPosition().x;
        // A step that would reach or cross a limit is dropped whole, not clamped.
        if (-_limitOfsetMove < x + s && x + s < _limitOfsetMove && s != 0)
            main->Move(s);
        MoveUnits(1.0f);
    }
}

// Ends the current phase and forgets the platform being fought. A handler that needs _fighting
// must therefore read it before this call or set it after.
void PlayerController::StopSequences() {
    _fighting.Reset();
    StopAllRoutines();
}

void PlayerController::OnStartLevel(const StartMenu::OnStartLevel&) {
    StopSequences();
    StartRoutine(Move(false, false));
    for (const auto& r : _unitsLines)
        if (UnitsLine* row = r.Get())
            row->Animation(Unit::State::Run);
}

void PlayerController::FinishSignal(const FinishLevelHandler::FinishSignal&) {
    // Callbacks handed to the WaitSystem are not routines of this object, so they read this flag
    // to tell that the level has ended while they waited.
    _levelOver = true;
    StopSequences();
    if (engine::GameObject* canvas = _canvas.Get())
        canvas->SetActive(false);
    if (Unit* mega = _lastUnit.Get())
        mega->Animation(Unit::State::Dance);
}

void PlayerController::FlySignal(const ::FlySignal& signal) {
    // Stored before the routine starts, because FlySteer reads the limit in each frame of the
    // flight.
    _limitOfsetFly = signal.limitOfset;
    StopSequences();
    StartRoutine(Fly(signal.position));
}

void PlayerController::TurnSignal(const ::TurnSignal& signal) {
    StopSequences();
    StartRoutine(Turn(signal.arr, signal.direction));
}

void PlayerController::EnemyPlatformSignal(const ::EnemyPlatformSignal& signal) {
    if (signal.isStart) {
        // Keeps the lead's place relative to the track point, so that the end of the fight can
        // restore it, sideways offset included.
        if (Main* main = _main.Get())
            _mainLocalPasition = main->GetTransform()->GetLocalPosition();
        StopSequences();
        // Set after StopSequences, which clears it. The end of the fight is recognised by this
        // reference.
        _fighting = signal.platform;
        StartRoutine(Fight(signal.platform));
        return;
    }
    // Only the end of the fight the crowd is in hands back to running: a platform can also end
    // away from the crowd (an empty one ends at any death in the level), and starting a run then
    // would put a second running routine beside the one already live.
    if (!signal.platform || signal.platform.Raw() != _fighting.Raw())
        return;
    StopSequences();
    Main* main = _main.Get();
    engine::Transform* root = _rootMain.Get();
    if (!main || !root)
        return;
    // The distance of the unit furthest from the track point decides how far the track point is
    // moved on: twice that distance, with the unit distance capped at 20. A unit 6 away asks for
    // 12, one 30 away for 40, and ClearAhead may shorten the result.
    float d = 0;
    for (const auto& r : _unitsLines)
        if (UnitsLine* row = r.Get())
            for (const auto& u : row->GetUnits())
                if (Unit* unit = u.Get())
                    d = std::max(
                        d, engine::math::Distance(root->GetPosition(), unit->GetTransform()->GetPosition()));
    // Looked for while the lead still rides the track point, so that it counts as the crowd's.
    const float carry = ClearAhead(std::min(d, 20.0f) * 2.0f);
    engine::Transform* lead = main->GetTransform();
    lead->SetParent(nullptr, true);
    root->SetPosition(root->GetPosition() + root->Forward() * carry);
    lead->SetParent(root, true);
    // The lead takes up the local place it had when the fight began, now measured from the moved
    // track point.
    lead->SetLocalPosition(_mainLocalPasition);
    if (_signalBus)
        _signalBus->Fire(CameraControllerSignal(CameraController::State::TargetGrpop, nullptr));
    AlignTargetGroup();
    StartRoutine(Move(false, true));
}

// Returns how far the track point can move forward, up to `distance`, before it comes within a
// margin of something that is not part of the crowd. It casts parallel rays over the width the
// lead can steer and keeps the nearest hit.
float PlayerController::ClearAhead(float distance) const {
    const engine::Transform* root = _rootMain.Get();
    // Written as a negated comparison so that a NaN distance gives 0 as well.
    if (!root || !(distance > 0))
        return 0;
    // Climbs to the topmost parent, so that objects anywhere in the crowd's hierarchy can be
    // recognised by one comparison.
    const auto top = [](const engine::Transform* t) {
        while (t && t->GetParent())
            t = t->GetParent();
        return t;
    };
    const engine::Transform* crowd = top(GetTransform());
    const engine::Vector3 forward = root->Forward();
    const engine::Vector3 right = root->Right();
    const engine::Vector3 base = root->GetPosition() + engine::math::Up * kClearAheadHeight;
    // Starts one margin beyond the distance: when no ray hits anything, taking the margin off at
    // the end gives back the full distance.
    float nearest = distance + kClearAheadMargin;
    // Rays a little closer together than a coin is wide, across all the crowd can steer over.
    const float half = std::max(_limitOfsetMove, 0.0f);
    // Rounding up keeps the gap between rays at or below the spacing. A limit of 2 and a spacing
    // of 0.5 give 8 gaps and 9 rays, from -2 to 2. A limit of 0 leaves one ray in the middle.
    const int lanes = static_cast<int>(std::ceil(2.0f * half / kClearAheadSpacing));
    for (int i = 0; i <= lanes; ++i) {
        const float offset =
            lanes > 0 ? -half + 2.0f * half * static_cast<float>(i) / static_cast<float>(lanes) : 0.0f;
        // The ray is only as long as the nearest hit so far, so later lanes can shorten the result
        // but not lengthen it. Trigger colliders are included.
        const auto hits =
            engine::Physics::RaycastAll(base + right * offset, forward, nearest, engine::layers::kAllLayers,
                                        engine::QueryTriggerInteraction::Collide);
        for (const engine::RaycastHit& hit : hits) {
            const engine::GameObject* go = hit.collider ? hit.collider->GetGameObject() : nullptr;
            // The crowd itself, loose units and enemies (ragdoll parts included) are no track element.
            if (!go || top(go->GetTransform()) == crowd || go->GetComponentInParent<Unit>())
                continue;
            // The first hit that is neither crowd nor unit settles the lane, which relies on the
            // hits coming nearest first.
            nearest = std::min(nearest, hit.distance);
            break;
        }
    }
    return std::clamp(nearest - kClearAheadMargin, 0.0f, distance);
}

// The sideways step in flight, under the limit the fly signal brought. As in Move, a step that
// would reach or cross the limit is dropped whole.
float PlayerController::FlySteer(float leadLocalX) const {
    const Manager::Input* input = _input.Get();
    const float x = (input ? input->GetAxis().x : 0.0f) * sensitivityFly;
    if (x != 0 && -_limitOfsetFly < leadLocalX + x && leadLocalX + x < _limitOfsetFly)
        return x;
    return 0;
}

// Gives the horizontal direction across the ramp, as a unit vector. The height is removed from the
// run first: a ramp along +z gives up x run = +x. With fewer than two points, or a run that goes
// straight up, the track point's right side is used.
engine::Vector3 PlayerController::FlySide(const std::vector<engine::Vector3>& position) const {
    if (position.size() >= 2) {
        engine::Vector3 run = position.back() - position.front();
        run.y = 0;
        if (engine::math::Magnitude(run) > 1e-4f)
            return engine::math::Normalized(glm::cross(engine::math::Up, run));
    }
    return _rootMain ? _rootMain->Right() : engine::math::Right;
}

// Flies in two stages: one point of the arc per frame, then straight on along the lead's own
// direction. The track point is not moved here; only the lead and the rows behind it fly.
engine::Routine PlayerController::Fly(std::vector<engine::Vector3> position) {
    if (!_main || !_rootMain)
        co_return;
    _main->GetTransform()->SetForward(_rootMain->Forward());
    if (_signalBus) {
        _signalBus->Fire(CameraControllerSignal(CameraController::State::Main, nullptr));
        _signalBus->Fire(WindlinesSignal(true));
    }
    // The arc gives height and the run along the ramp; across the ramp the lead keeps its own place
    // and the finger steers it. The ramp may face any way, not just along +z.
    const engine::Vector3 side = FlySide(position);
    const auto across = [&side](const engine::Vector3& v) { return glm::dot(v, side); };
    // The last point is never a target: the crowd flies on along its own direction from the
    // point before it until a landing takes it back.
    for (std::size_t k = 0; k + 1 < position.size(); ++k) {
        co_await engine::NextFrame();
        Main* main = _main.Get();
        if (!main)
            co_return;
        engine::Transform* lead = main->GetTransform();
        main->UpdatePrevPositions();
        // Replaces the point's sideways part with the lead's own. With the side along +x, the
        // point (0, 5, 20) and a lead at x = 1.5 give (1.5, 5, 20), so the lead is not pulled to
        // the middle of the ramp.
        engine::Vector3 p = position[k] - side * across(position[k]) + side * across(lead->GetPosition());
        p += side * FlySteer(lead->GetLocalPosition().x);
        main->Fly(p);
        // _flyTime scales how strongly the rows follow on the arc; the straight flight below uses
        // 1.
        MoveUnits(_flyTime);
    }
    // The loop has no end of its own: another signal stops it through StopSequences, or the lead
    // disappears.
    for (;;) {
        co_await engine::NextFrame();
        Main* main = _main.Get();
        if (!main)
            co_return;
        engine::Transform* lead = main->GetTransform();
        main->UpdatePrevPositions();
        engine::Vector3 p = lead->GetPosition() + lead->Forward() * _speed * engine::Time::DeltaTime();
        p += side * FlySteer(lead->GetLocalPosition().x);
        main->Fly(p);
        MoveUnits(1.0f);
    }
}

// Leads the track point along the curve, one point per frame, turned towards the next one. The
// last point only gives a direction and is not stood on, and `forward` then sets the final heading
// exactly.
engine::Routine PlayerController::Turn(std::vector<engine::Vector3> position, engine::Vector3 forward) {
    if (!_main || !_rootMain)
        co_return;
    _main->GetTransform()->SetForward(_rootMain->Forward());
    for (std::size_t k = 0; k + 1 < position.size(); ++k) {
        co_await engine::NextFrame();
        engine::Transform* root = _rootMain.Get();
        if (!root)
            co_return;
        root->LookAt(position[k + 1]);
        root->SetPosition(position[k]);
        // The physics step, not the frame time: the rows catch up on the curve progressively.
        MoveUnits(engine::Time::FixedDeltaTime());
        AlignTargetGroup();
    }
    engine::Transform* root = _rootMain.Get();
    if (!root)
        co_return;
    root->SetForward(forward);
    AlignTargetGroup();
    // This stops the routine it is called from as well, so the new run has to be started after it
    // and not before.
    StopSequences();
    StartRoutine(Move(false, false));
}

engine::Routine PlayerController::Fight(engine::Ref<EnemyPlatform> platform) {
    // The reference capture holds across the waits because `platform` is a parameter of the
    // coroutine and lives in its frame.
    const auto target = [&platform] {
        const EnemyPlatform* p = platform.Get();
        return p ? p->GetTarget() : engine::Vector3(0);
    };
    while (target() != engine::Vector3(0)) {
        co_await engine::NextFrame();
        // Asked for again after the wait, since the last target may have gone in between. The zero
        // vector means that none is left and must not be sent to the units as a place to go.
        const engine::Vector3 t = target();
        if (t != engine::Vector3(0))
            MoveUnits(t);
    }
}

void PlayerController::AlignTargetGroup() {
    TargetGroupController* group = _targetGroupController.Get();
    engine::Transform* root = _rootMain.Get();
    if (group && root)
        group->GetTransform()->SetRotation(root->GetRotation());
}

// Fired at both ends of the boss fight: with isDied false it starts the merge and the duel, with
// isDied true it starts the win.
void PlayerController::MutantSignal(const ::MutantSignal& signal) {
    if (!signal.isDied) {
        StopSequences();
        StartRoutine(FightMutant(signal.target, signal.mutant));
        return;
    }
    // The boss is beaten; after the level's end (a loss) that wins nothing.
    if (_levelOver)
        return;
    // Ends the duel and the health bar's routine, both of which run on this object.
    StopSequences();
    if (Unit* mega = _lastUnit.Get()) {
        if (engine::Transform* facing = _targetFinish.Get())
            mega->GetTransform()->SetRotation(facing->GetRotation());
        if (engine::NavMeshAgent* agent = mega->GetAgent())
            agent->SetEnabled(false);
        mega->Animation(Unit::State::Idie);
        mega->ActiveParticleSystemAttack(false);
    }
    WaitSystem* system = _system.Get();
    if (!system)
        return;
    // The win follows 1.5 seconds after the boss falls, and the conditions are tested again then.
    // The camera request goes first, because the finish signal makes the camera look for the
    // target it brought. The reward is the health left times the points for a unit: 30 left at 10
    // points make 300.
    system->WaitRoutine(1.5f, [bus = _signalBus, self = engine::Ref<PlayerController>(this)] {
        if (!bus || !self || self->_levelOver)
            return;
        Unit* mega = _lastUnit.Get();
        bus->Fire(
            CameraControllerSignal(CameraController::State::Finish, mega ? mega->GetTransform() : nullptr));
        bus->Fire(FinishLevelHandler::FinishSignal(true, Health * Player::pointForUnit, true));
    });
}

void PlayerController::TakeDamage(int value) {
    if (Unit* mega = _lastUnit.Get())
        mega->ActtacingEffect();
    // Only lowers the health. The loop in FightMutant notices that it has reached 0 and ends the
    // level.
    Health -= value;
    HapticHandler::SmallHaptic();
    SoundHandler::Play(Sounds::BossBlow);
}

// The boss fight, in stages: mark the boss's place, merge the crowd into one mega unit, walk it to
// the boss, then trade blows until a side falls. A win arrives from outside as a MutantSignal; a
// loss is found here.
engine::Routine PlayerController::FightMutant(engine::Vector3 target, engine::Ref<Mutant> mutant) {
    // The boss-facing marker for the level's end: a fixed copy of the boss's pose, turned aside.
    {
        engine::GameObject* cube = engine::GameObject::Create("Cube");
        cube->AddComponent<engine::MeshFilter>()->mesh = engine::PrimitiveMesh::Cube;
        cube->AddComponent<engine::MeshRenderer>();
        if (Mutant* boss = mutant.Get())
            cube->GetTransform()->SetPositionAndRotation(boss->GetTransform()->GetPosition(),
                                                         boss->GetTransform()->GetRotation());
        cube->GetTransform()->Rotate(engine::Vector3(0, -90, 0));
        // Kept inactive because only its pose is used: for the mega unit's facing after a win, and
        // through CloneTarget for the finish camera after a loss.
        cube->SetActive(false);
        _targetFinish.Reset(cube->GetTransform());
    }

    std::vector<engine::Ref<Unit>> units;
    for (const auto& r : _unitsLines)
        if (UnitsLine* row = r.Get())
            for (const auto& u : row->GetUnits())
                if (u)
                    units.push_back(u);
    Health = static_cast<int>(units.size());
    if (units.empty())
        co_return;
    for (const auto& u : units) {
        u->Animation(Unit::State::Idie);
        u->Pointing();
    }
    // The first unit of the front row becomes the mega unit. It keeps index 0 in the list, which
    // the merge below relies on.
    _lastUnit = units.front();

    const int crowd = Health;
    const float growth = _sizeUnitState.Growth(crowd);
    // Shares the growth among the units that run in: a crowd of 11 and a growth of 2 give 0.2 for
    // each of the 10 arrivals. A lone unit does not grow.
    const float g = crowd > 1 ? growth / static_cast<float>(crowd - 1) : 0.0f;

    if (units.size() > 1) {
        // One unit launched per frame runs into the mega unit, which grows by one step for each
        // that arrives.
        std::vector<engine::Ref<Unit>> travelling;
        // Until the first unit sets off, the list of travellers is empty too. This flag keeps that
        // from being taken for the end of the merge.
        bool launched = false;
        engine::Random& random = engine::Random::Shared();
        for (;;) {
            co_await engine::NextFrame();
            Unit* mega = _lastUnit.Get();
            if (!mega)
                co_return;
            if (units.size() > 1) {
                // Starts at 1 so that the mega unit at index 0 is not picked to run into itself.
                const int i = random.Range(1, static_cast<int>(units.size()));
                engine::Ref<Unit> picked = units[static_cast<std::size_t>(i)];
                units.erase(units.begin() + i);
                if (Unit* u = picked.Get()) {
                    if (engine::NavMeshAgent* agent = u->GetAgent()) {
                        // With unlimited acceleration the runner reaches its speed at once, and
                        // with its collider switched off it takes no part in collisions on the
                        // way.
                        agent->SetAcceleration(std::numeric_limits<float>::max());
                        agent->SetSpeed(1.5f * _finishUnitSpeed);
                    }
                    if (engine::Collider* collider = u->GetComponent<engine::Collider>())
                        collider->SetEnabled(false);
                    // One order is enough, because the mega unit stands still during the merge.
                    u->AgentMove(mega->GetTransform()->GetPosition());
                    travelling.push_back(picked);
                    launched = true;
                }
            }
            const engine::Vector3 at = mega->GetTransform()->GetPosition();
            for (auto it = travelling.begin(); it != travelling.end();) {
                Unit* u = it->Get();
                if (!u || u->IsDestroyPending()) {
                    // Gone on the way (nothing should take it, but it can never arrive).
                    it = travelling.erase(it);
                    continue;
                }
                if (engine::math::Distance(u->GetTransform()->GetPosition(), at) < 3.0f) {
                    engine::Transform* mt = mega->GetTransform();
                    mt->SetLocalScale(mt->GetLocalScale() + engine::Vector3(g));
                    // Started on the arriving unit and not on the controller, so stopping the
                    // controller's routines does not cut it short.
                    u->StartRoutine(u->DiedAmountOfPoint(false));
                    it = travelling.erase(it);
                    continue;
                }
                ++it;
            }
            if (launched && travelling.empty() && units.size() <= 1)
                break;
        }
    }
    co_await engine::WaitSeconds(0.5);

    Unit* mega = _lastUnit.Get();
    if (!mega)
        co_return;
    mega->Animation(Unit::State::Run);
    // Walks to within 2 units of the target, while turning towards the boss itself. The mega unit
    // is looked up again after each wait, as it may have been destroyed.
    while (engine::math::Distance(mega->GetTransform()->GetPosition(), target) > 2.0f) {
        co_await engine::NextFrame();
        mega = _lastUnit.Get();
        if (!mega)
            co_return;
        engine::Transform* mt = mega->GetTransform();
        if (Mutant* boss = mutant.Get()) {
            const engine::Vector3 to = boss->GetTransform()->GetPosition() - mt->GetPosition();
            // A boss at the same spot gives no direction to look in, so the rotation is then left
            // alone.
            if (engine::math::Magnitude(to) > 1e-5f)
                mt->SetRotation(engine::math::Slerp(mt->GetRotation(), engine::math::LookRotation(to), 0.9f));
        }
        mt->SetPosition(
            engine::math::MoveTowards(mt->GetPosition(), target, _speed * engine::Time::DeltaTime()));
    }

    mega->Animation(Unit::State::Idie);
    // From the number of units to real health: 40 units merged at 3 hit points each make 120.
    Health = Health * mega->GetHP();
    StartRoutine(HealthAmount(Health));
    co_await engine::WaitSeconds(0.5);

    OnTransformToMegaUnit.Invoke();
    // Below any game time, so the first blow starts in the first frame of the duel.
    double nextBlow = std::numeric_limits<double>::lowest();
    int take = _takeCount;
    // The shop scales the blow: 10 at a factor of 1.25 is 12.5, rounded to 13. The clamp keeps the
    // result within the range of an int before the cast.
    if (const ShopSystem* shop = _shop.Get())
        take = static_cast<int>(std::clamp(std::round(_takeCount * shop->PowerFactor()), 0.0, 1.0e9));
    for (;;) {
        co_await engine::NextFrame();
        const double now = engine::Time::GameTime();
        if (nextBlow < now && !_unitsLines.empty()) {
            if (Unit* m = _lastUnit.Get())
                m->Animation(Unit::State::Attack, true);
            // The cool-down runs from the start of the attack, not from the moment the blow lands.
            nextBlow = now + _coolDownAttack;
            // The blow lands one second into the attack.
            if (WaitSystem* system = _system.Get())
                system->WaitRoutine(1.0f, [mutant, take, self = engine::Ref<PlayerController>(this)] {
                    // A blow still on its way when the crowd lost never lands.
                    if (!self || self->_levelOver)
                        return;
                    // The boss is looked up when the blow lands, since it may have gone during
                    // that second.
                    if (Mutant* boss = mutant.Get())
                        boss->TakeDamage(take);
                });
        }
        if (Health <= 0) {
            if (Unit* m = _lastUnit.Get())
                m->Animation(Unit::State::Knock);
            Died();
            co_return;
        }
    }
}

// Keeps the health display over the mega unit, beside the duel, until StopSequences ends it.
// `health` is the full value that the bar's fill is measured against.
engine::Routine PlayerController::HealthAmount(int health) {
    if (engine::GameObject* canvas = _canvas.Get())
        canvas->SetActive(true);
    const float r = health > 0 ? 1.0f / static_cast<float>(health) : 0.0f;
    float shown = static_cast<float>(Health);
    for (;;) {
        co_await engine::NextFrame();
        engine::GameObject* canvas = _canvas.Get();
        Unit* mega = _lastUnit.Get();
        if (canvas && mega) {
            engine::Transform* mt = mega->GetTransform();
            // The height follows the mega unit's scale, so the bar stays above its head however
            // much it has grown.
            canvas->GetTransform()->SetPosition(mt->GetPosition() +
                                                engine::Vector3(0, mt->GetLocalScale().y * kBarHeight, 0));
        }
        if (engine::Text* text = _healthText.Get())
            text->SetText(std::to_string(std::max(0, Health)));
        if (engine::Camera* camera = engine::Camera::Main(); canvas && camera)
            canvas->GetTransform()->SetRotation(camera->GetTransform()->GetRotation());
        // The bar trails the real value and loses 0.8 a frame until it is just below it. If it
        // shows 119.2 when the health falls to 110, it needs 12 frames to reach 109.6. The number
        // above changes at once.
        if (shown >= static_cast<float>(Health)) {
            shown -= 0.8f;
            if (engine::Image* image = _image.Get())
                image->SetFillAmount(shown * r);
        }
    }
}

void PlayerController::TriggerPlayerConrollerSignal(const ::TriggerPlayerConrollerSignal& signal) {
    Main* main = _main.Get();
    engine::Transform* root = _rootMain.Get();
    if (!main || !root)
        return;
    engine::Transform* lead = main->GetTransform();
    // The lead is detached while the track point jumps to the signal's position, so it is not
    // carried along. Move(true, ...) then walks it over to the new place.
    lead->SetParent(nullptr, true);
    root->SetPosition(signal.position);
    lead->SetParent(root, true);
    StopSequences();
    StartRoutine(Move(true, false));
}

// The row is matched by address alone and not dereferenced, so one that is already on its way out
// can be removed too. A row that is not listed changes nothing.
void PlayerController::RemoveRow(const UnitsLine* row) {
    auto it = std::find_if(_unitsLines.begin(), _unitsLines.end(),
                           [row](const engine::Ref<UnitsLine>& r) { return r.Raw() == row; });
    if (it != _unitsLines.end())
        _unitsLines.erase(it);
}

void PlayerController::UnitsLineSignal(const ::UnitsLineSignal& signal) {
    if (!_unitsLines.empty()) {
        const UnitsLine* row = signal.unitsLine.Raw();
        RemoveRow(row);
        // When the front row goes, the track point steps back one spacing towards the row that now
        // leads. That row becomes the new target only while at least two rows remain: from A, B, C
        // the loss of A makes B the target, and the loss of B leaves none, so losing C moves
        // nothing.
        if (row && _unitTarget.Raw() == row && _unitTarget) {
            _unitTarget = _unitsLines.size() >= 2 ? _unitsLines.front() : engine::Ref<UnitsLine>();
            if (Main* main = _main.Get(); main && _rootMain)
                _rootMain->SetPosition(_rootMain->GetPosition() -
                                       main->GetTransform()->Forward() * _diameter);
        }
    }
    if (_unitsLines.empty())
        Died();
}

// Ends the level as a loss. The camera request has to come before the finish signal, which looks
// for the target. Before a boss fight that target is null, and the camera then stays where it is.
void PlayerController::Died() {
    _levelOver = true;
    StopSequences();
    if (engine::GameObject* canvas = _canvas.Get())
        canvas->SetActive(false);
    if (!_signalBus)
        return;
    _signalBus->Fire(CameraControllerSignal(CameraController::State::Finish, CloneTarget()));
    _signalBus->Fire(FinishLevelHandler::FinishSignal(false, 0, true));
}

// Creates a new inactive object in the marker's pose, so the camera gets a target of its own. Null
// until FightMutant has made the marker.
engine::Transform* PlayerController::CloneTarget() {
    engine::Transform* finish = _targetFinish.Get();
    if (!finish)
        return nullptr;
    engine::GameObject* cube = engine::GameObject::Create("Cube");
    cube->AddComponent<engine::MeshFilter>()->mesh = engine::PrimitiveMesh::Cube;
    cube->AddComponent<engine::MeshRenderer>();
    cube->GetTransform()->SetPositionAndRotation(finish->GetPosition(), finish->GetRotation());
    cube->SetActive(false);
    return cube->GetTransform();
}

float PlayerController::SizeUnitState::Growth(int crowd) const {
    if (!smooth) {
        if (crowd >= hightCount)
            return hight;
        if (crowd >= middleCount)
            return middle;
        return 1;
    }
    const float n = static_cast<float>(crowd);
    const float xs[] = {1.0f, static_cast<float>(lowCount), static_cast<float>(middleCount),
                        static_cast<float>(hightCount)};
    const float ys[] = {0.0f, low, middle, hight};
    if (n <= xs[0])
        return 0;
    // The second test skips a stretch whose two counts are equal, which would divide by 0. A crowd
    // past the last count gets hight.
    for (int i = 1; i < 4; ++i)
        if (n < xs[i] && xs[i] > xs[i - 1])
            return ys[i - 1] + (ys[i] - ys[i - 1]) * (n - xs[i - 1]) / (xs[i] - xs[i - 1]);
    return hight;
}

SWL_TYPE(PlayerController::SizeUnitState, void) {
    t.Field("low", &PlayerController::SizeUnitState::low);
    t.Field("lowCount", &PlayerController::SizeUnitState::lowCount);
    t.Field("middle", &PlayerController::SizeUnitState::middle);
    t.Field("middleCount", &PlayerController::SizeUnitState::middleCount);
    t.Field("hight", &PlayerController::SizeUnitState::hight);
    t.Field("hightCount", &PlayerController::SizeUnitState::hightCount);
    t.Field("smooth", &PlayerController::SizeUnitState::smooth);
}

SWL_TYPE(PlayerController, InjectedMono) {
    // The code above tests these two before use: without the shop there is no start bonus or power
    // factor, and without the wait system no blow lands on the boss and no win is fired.
    t.Field("_system", &PlayerController::_system, engine::In);
    t.Field("_shop", &PlayerController::_shop, engine::In);
    t.Field("_image", &PlayerController::_image);
    t.Field("_canvas", &PlayerController::_canvas);
    t.Field("_healthText", &PlayerController::_healthText);
    t.Field("_originUnit", &PlayerController::_originUnit);
    t.Field("_originUnitsLine", &PlayerController::_originUnitsLine);
    t.Field("_input", &PlayerController::_input);
    t.Field("_targetGroupController", &PlayerController::_targetGroupController);
    t.Field("_rootUnits", &PlayerController::_rootUnits);
    t.Field("_rootMain", &PlayerController::_rootMain);
    t.Field("_limitOfsetMove", &PlayerController::_limitOfsetMove);
    t.Field("_speed", &PlayerController::_speed);
    t.Field("sensitivityMove", &PlayerController::sensitivityMove);
    t.Field("sensitivityFly", &PlayerController::sensitivityFly);
    t.Field("_coolDownAttack", &PlayerController::_coolDownAttack);
    t.Field("_diameter", &PlayerController::_diameter);
    t.Field("_unitsLines", &PlayerController::_unitsLines);
    t.Field("_flyTime", &PlayerController::_flyTime);
    t.Field("_finishUnitSpeed", &PlayerController::_finishUnitSpeed);
    t.Field("_spawCountInit", &PlayerController::_spawCountInit);
    t.Field("_takeCount", &PlayerController::_takeCount);
    t.Field("_sizeUnitState", &PlayerController::_sizeUnitState);
}

namespace {
// Fills the name table during static initialisation; the numbers have to agree with the values of
// EDirection.
const bool kDirectionNames = [] {
    engine::EnumNames<PlayerController::EDirection>::Table() = {
        {"EForward", 0}, {"EBack", 1}, {"ELeft", 2}, {"ERight", 3}};
    return true;
}();
}  // namespace
