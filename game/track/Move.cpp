/*
 * Walks the hazard's visual round a closed loop of waypoints, one step a frame, and hands the
 * units it touches to the base class's hit. The waypoints are gathered once, as the routine
 * starts.
 */
#include "game/track/Move.h"

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/crowd/Unit.h"

void Move::OnSyncAfterStart() {
    engine::Transform* t = GetTransform();
    _path.Reset(t->ChildCount() > 1 ? t->GetChild(1) : nullptr);
    // The flag is read here and in the loop: clearing it ends the routine, and setting it again
    // later does not restart it.
    if (_isActive)
        StartRoutine(MoveToPath());
}

engine::Routine Move::MoveToPath() {
    if (engine::Transform* path = _path.Get()) {
        _dots.clear();
        for (int i = 0; i < path->ChildCount(); ++i)
            _dots.emplace_back(path->GetChild(i));
    }
    if (_dots.empty() || !_visual) {
        engine::Log::Errorf("Move on '{}' has no visual or no waypoints under its second child",
                            GetGameObject()->GetName());
        co_return;
    }
    while (_isActive) {
        co_await engine::NextFrame();
        engine::Transform* visual = _visual.Get();
        // A stored index may not fit this path's length; it then restarts at the first waypoint.
        if (currentDot < 0 || currentDot >= static_cast<int>(_dots.size()))
            currentDot = 0;
        engine::Transform* dot = _dots[static_cast<std::size_t>(currentDot)].Get();
        if (!visual || !dot)
            co_return;
        const engine::Vector3 target = dot->GetPosition();
        visual->SetPosition(
            engine::math::MoveTowards(visual->GetPosition(), target, _speed * engine::Time::DeltaTime()));
        // Within 0.2 counts as arrival. With three waypoints, index 2 moves to (2 + 1) % 3 = 0,
        // closing the loop.
        if (engine::math::Distance(visual->GetPosition(), target) < 0.2f)
            currentDot = (currentDot + 1) % static_cast<int>(_dots.size());
    }
}

void Move::Play(Unit& unit) {
    Hit(unit);
}

SWL_TYPE(Move, Obstacle) {
    t.Field("currentDot", &Move::currentDot);
}
