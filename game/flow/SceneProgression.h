#pragma once
// The one place that knows the player's progress: two counters in the preference store, the
// analytics reports of level start, completion and restart, and the scene loads.
//
// "CurrentScene" is the scene index of the level reached (it holds the number of scenes or more
// once the last level has been completed); "TotalFinishedScenes" is the level number the player
// sees and analytics receives: 1 on a fresh install, plus one per completed level, never reset.
// Nothing is cached: every read asks the store and every write stores at once.
#include <string>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "game/framework/InjectedMono.h"

class AnalyticsHandler;

/// Present in the world while a level was picked by hand for development (`--level N`, or
/// `?level=N` in the browser): the screen then names the level being played, its scene index,
/// rather than the player's own level count, which that choice leaves untouched.
class LevelPickedByHand : public engine::EngineSystem {};

class SceneProgression : public InjectedMono {
    SWL_REFLECT(SceneProgression);

  public:
    static inline const std::string CurrentSceneId = "CurrentScene";
    static inline const std::string TotalFinishedScenesId = "TotalFinishedScenes";

    int CurrentScene() const;
    int TotalFinishedScenes() const;
    /// The level number the HUD and the level-end panels show: `TotalFinishedScenes`, or the
    /// active scene's index in a level picked by hand (LevelPickedByHand).
    int ShownLevel() const;

    /// Reports the completion, raises the level number and loads the next level; past the last
    /// one a random level from index 2 up when `isFinalRandom`, else the last level again.
    void LoadNextScene(bool isFinalRandom = false);
    /// Reports a restart and loads the level reached again.
    void ReloadScene();
    /// Loads the level reached (the first scene's hand-over); reports nothing.
    void LoadNextSceneFromFirstScene();

    /// Reports the level start in every level scene (not in the first scene). Inline, so that the
    /// class has no key function: the framework, which names the type for injection, then links
    /// without the level flow.
    void OnSyncAfterStart() override { ReportStart(); }

  private:
    void ReportStart();
    void CurrentScene(int value);
    void TotalFinishedScenes(int value);

    engine::Ref<AnalyticsHandler> _analytics;
};
