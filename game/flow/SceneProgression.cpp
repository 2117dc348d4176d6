/*
 * Turns the end, restart or opening of a level into a scene load, with progress read from and
 * written to the preference store. Completion reports the level, raises both counters as needed
 * and then picks the scene; restart and the first scene's hand-over bring the stored index into
 * range before loading it. Analytics is optional: without it the reports are skipped and the loads
 * still happen.
 */
#include "game/flow/SceneProgression.h"

#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "game/services/AnalyticsHandler.h"

// Every injectable behaviour is given the level service; its field is registered here, where the
// service's type is complete, so that InjectedMono's own registration needs nothing of the flow.
struct InjectedProgression {
    static bool Register() {
        engine::TypeBuilder<InjectedMono> t(engine::TypeOf<InjectedMono>());
        t.Field("_sceneProgression", &InjectedMono::_sceneProgression, engine::In);
        return true;
    }
};
namespace {
// Initialising this constant is what runs the registration; its value is never read.
[[maybe_unused]] const bool kInjectedProgression = InjectedProgression::Register();
}  // namespace

SWL_TYPE(SceneProgression, InjectedMono) {
    t.Field("_analytics", &SceneProgression::_analytics, engine::In);
    t.Method("LoadNextScene",
             static_cast<void (SceneProgression::*)(bool)>(&SceneProgression::LoadNextScene));
    t.Method("ReloadScene", &SceneProgression::ReloadScene);
    t.Method("LoadNextSceneFromFirstScene", &SceneProgression::LoadNextSceneFromFirstScene);
}

namespace {

int ActiveSceneIndex() {
    return engine::World::Get().GetScene().GetBuildIndex();
}

int SceneCount() {
    return engine::World::Get().SceneCountInBuildSettings();
}

void Load(int index) {
    if (!engine::World::Get().LoadScene(index))
        engine::Log::Errorf("SceneProgression: scene {} is not in the scene list ({} scenes)", index,
                            SceneCount());
}

}  // namespace

int SceneProgression::CurrentScene() const {
    // A store without the key gives 1, the first level, since index 0 is the first scene.
    return engine::Prefs::GetInt(CurrentSceneId, 1);
}

void SceneProgression::CurrentScene(int value) {
    engine::Prefs::SetInt(CurrentSceneId, value);
}

int SceneProgression::TotalFinishedScenes() const {
    return engine::Prefs::GetInt(TotalFinishedScenesId, 1);
}

int SceneProgression::ShownLevel() const {
    engine::World& world = engine::World::Get();
    const int scene = ActiveSceneIndex();
    if (world.FindSystem<LevelPickedByHand>() && scene >= 1)
        return scene;
    return TotalFinishedScenes();
}

void SceneProgression::TotalFinishedScenes(int value) {
    engine::Prefs::SetInt(TotalFinishedScenesId, value);
}

void SceneProgression::LoadNextScene(bool isFinalRandom) {
    const int level = TotalFinishedScenes();
    // Reported before the counter is raised, so analytics gets the number of the level just
    // completed.
    if (_analytics)
        _analytics->LevelFinish(level);
    // The counter only grows; held at the largest number rather than wrapping.
    TotalFinishedScenes(level == std::numeric_limits<int>::max() ? level : level + 1);

    const int next = ActiveSceneIndex() + 1;
    // The index is only raised here: with 5 stored, finishing scene 3 gives 4, so 5 stays and is
    // loaded next.
    if (CurrentScene() < next)
        CurrentScene(next);

    const int count = SceneCount();
    int target = CurrentScene();
    // With 6 scenes, finishing index 5 stores 6, which no scene has. Only the local target is
    // replaced, so 6 stays stored and later completions come through here again.
    if (target >= count) {
        // With fewer than three scenes there is no level from index 2 up to pick: the last
        // level is played again.
        if (isFinalRandom && count >= 3)
            target = engine::World::Get().GetRandom().Range(2, count);
        else
            target = count - 1;
    }
    Load(target);
}

void SceneProgression::ReloadScene() {
    const int count = SceneCount();
    // Written back to the store, unlike in LoadNextScene: 6 of 6 scenes becomes 5, and finishing
    // scene 5 raises it to 6 again.
    if (CurrentScene() >= count)
        CurrentScene(count - 1);
    if (_analytics)
        _analytics->Restart(TotalFinishedScenes());
    Load(CurrentScene());
}

void SceneProgression::LoadNextSceneFromFirstScene() {
    const int count = SceneCount();
    if (CurrentScene() >= count)
        CurrentScene(count - 1);
    // Keeps the hand-over from loading index 0, the first scene itself; it comes after the upper
    // limit, which can give 0 or less.
    if (CurrentScene() <= 0)
        CurrentScene(1);
    Load(CurrentScene());
}

void SceneProgression::ReportStart() {
    if (ActiveSceneIndex() > 0 && _analytics)
        _analytics->LevelStart(TotalFinishedScenes());
}
