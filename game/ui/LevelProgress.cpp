/*
 * Turns the movement of the crowd's track point into a share from 0 to 1 and hands it to the view
 * with the level numbers. FindTrack fixes the start and the end once; LateUpdate then adds each
 * frame's step to the path and works out the share again. With no track point or no end, the share
 * stays 0 and the view is still fed.
 */
#include "game/ui/LevelProgress.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/crowd/PlayerController.h"
#include "game/flow/SceneProgression.h"
#include "game/track/RootBonus.h"

SWL_TYPE(LevelProgress, InjectedMono) {
    t.Field("_view", &LevelProgress::_view);
    t.Field("_finish", &LevelProgress::_finish);
}

void LevelProgress::OnSyncAfterStart() {
    // Must come before LateUpdate, which measures its first step from the `_last` set here.
    FindTrack();
    LateUpdate();
}

void LevelProgress::FindTrack() {
    engine::World& world = engine::World::Get();
    auto* pc = world.FindObjectOfType<PlayerController>();
    _trackPoint.Reset(pc ? pc->GetRootMain() : nullptr);
    if (!_trackPoint)
        return;
    const engine::Vector3 start = _trackPoint->GetPosition();
    _last = start;
    _hasEnd = false;
    if (_finish) {
        _end = _finish->GetPosition();
        _hasEnd = true;
        return;
    }
    // The finish trigger belongs to the level's end, when the level has one.
    if (const engine::TypeInfo* finish = engine::TypeRegistry::Find("Finish"))
        if (engine::Component* c = world.FindObjectOfType(*finish)) {
            _end = c->GetTransform()->GetPosition();
            _hasEnd = true;
            return;
        }
    // A group must lie farther than 0 from the start to count, so with no such group `_hasEnd`
    // stays false.
    float best = 0;
    for (RootBonus* g : world.FindObjectsOfType<RootBonus>()) {
        const float d = glm::length(g->GetTransform()->GetPosition() - start);
        if (d > best) {
            best = d;
            _end = g->GetTransform()->GetPosition();
            _hasEnd = true;
        }
    }
}

void LevelProgress::LateUpdate() {
    if (_trackPoint && _hasEnd) {
        const engine::Vector3 now = _trackPoint->GetPosition();
        _travelled += glm::length(now - _last);
        _last = now;
        const double left = glm::length(_end - now);
        // With 30 travelled and 70 left in a straight line the share is 30 / 100 = 0.3.
        const double total = _travelled + left;
        // Never back: a share once shown is not taken away by a detour.
        if (total > 1e-4)
            _progress = std::max(_progress, static_cast<float>(std::clamp(_travelled / total, 0.0, 1.0)));
    }
    if (!_view)
        return;
    // Without a scene progression the bar shows levels 1 and 2.
    const int level = _sceneProgression ? _sceneProgression->ShownLevel() : 1;
    UiProgressData data;
    data.IsActiveView = true;
    data.ProgressProc = _progress;
    data.CurrentLevel = level;
    data.NextLevel = level + 1;
    _view->SignalOnEvent(data);
}
