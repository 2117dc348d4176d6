#pragma once
// Feeds the HUD's progress bar with how far the crowd has come along the level's track: the
// distance its track point has travelled over that distance plus the straight distance still
// left to the end of the track, so jumps and turns do not throw the share off much. The end is
// `_finish` when set, else the level's finish trigger, else the farthest gate group.
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "game/framework/InjectedMono.h"
#include "game/ui/UiProgressView.h"

class PlayerController;

class LevelProgress : public InjectedMono {
    SWL_REFLECT(LevelProgress);

  public:
    void OnSyncAfterStart() override;
    void LateUpdate() override;

    float Progress() const { return _progress; }

  private:
    void FindTrack();

    engine::Ref<UiProgressView> _view;
    engine::Ref<engine::Transform> _finish;
    engine::Ref<engine::Transform> _trackPoint;
    engine::Vector3 _end{0};
    engine::Vector3 _last{0};
    bool _hasEnd = false;
    double _travelled = 0;
    float _progress = 0;
};
