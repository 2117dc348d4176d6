#include <gtest/gtest.h>

#include "FrameworkFixtures.h"
#include "engine/core/SceneLoader.h"
#include "game/framework/InjectCameraInCanvas.h"
#include "game/framework/InjectSignal.h"

using namespace engine;
using namespace fwtest;
using Strings = std::vector<std::string>;

namespace {

/// Stands for a unit: not injectable, fires through the shared access point it read at its start.
class Firer : public Behaviour {
    SWL_REFLECT(Firer);

  public:
    void Start() override { _signal = InjectSignal::Instance(); }
    void Finish(bool win) { _signal->Fire(FinishLevelHandler::FinishSignal(win, win ? 10 : 0, true)); }

  private:
    InjectSignal* _signal = nullptr;  // the access point lives as long as the scene
};

const char* kLevel = R"({"objects": [
  {"name": "System", "components": [
     {"type": "MonoDI"}, {"type": "WaitSystem"}, {"type": "InjectSignalHelper", "id": "helper"}],
   "children": [{"name": "Services", "components": [{"type": "fwtest::ServiceA", "fields": {"tag": "svc"}}]}]},
  {"name": "Relay", "components": [{"type": "InjectSignal", "fields": {"_injectSignalHelper": {"ref": "helper"}}}]},
  {"name": "A", "components": [{"type": "fwtest::Probe", "fields": {"tag": "a", "fireInSyncStart": true}}]},
  {"name": "B", "components": [{"type": "fwtest::Probe", "fields": {"tag": "b"}}]},
  {"name": "Template", "active": false, "components": [{"type": "fwtest::Probe", "fields": {"tag": "c"}}]},
  {"name": "Crowd", "components": [{"type": "Firer"}]}
]})";

struct SceneIntegrationTest : WorldTest, ::testing::Test {
    void Load() {
        SceneLoader loader(world.GetAssets());
        ASSERT_TRUE(loader.LoadSceneText(kLevel, "level.json", world.GetScene()));
    }
    Probe* ProbeOn(const char* name) { return world.Find(name)->GetComponent<Probe>(); }
    // World::Find sees active objects only.
    GameObject* Root(const std::string& name) {
        for (GameObject* r : world.GetScene().GetRootObjects())
            if (r->GetName() == name)
                return r;
        return nullptr;
    }
};

TEST_F(SceneIntegrationTest, ALevelIsWiredBeforeItStartsAndDeliversMarkedBeforeTyped) {
    LogCapture log;
    Load();
    // Every behaviour present at load is filled and subscribed before any hook runs.
    EXPECT_TRUE(Journal().empty());
    Probe* a = ProbeOn("A");
    ASSERT_TRUE(a->serviceA);
    EXPECT_EQ(a->serviceA->tag, "svc");
    EXPECT_EQ(a->Bus(), ProbeOn("B")->Bus());

    world.Tick(kFrame);
    // A fires from its OnSyncStart: B's marked handler hears it although B has not started.
    EXPECT_EQ(Journal(), (Strings{"OnSyncStart:a", "ping:a:7", "ping:b:7", "OnSyncStart:b",
                                  "OnSyncAfterStart:a", "Last:a", "OnSyncAfterStart:b", "Last:b"}));
    ASSERT_NE(InjectSignal::Instance(), nullptr);

    // Through the shared access point: marked handlers in creation order, then typed ones in
    // start-up order.
    Journal().clear();
    world.Find("Crowd")->GetComponent<Firer>()->Finish(false);
    EXPECT_EQ(Journal(), (Strings{"marked:a:loss", "marked:b:loss", "typed:a:loss", "typed:b:loss"}));

    // An object first activated during play joins at the end of each list it subscribes to.
    ASSERT_NE(Root("Template"), nullptr);
    GameObject* late = world.Instantiate(*Root("Template"));
    Journal().clear();
    late->SetActive(true);
    EXPECT_EQ(Journal(), (Strings{"OnSyncStart:c", "OnSyncAfterStart:c", "Last:c"}));
    Journal().clear();
    world.Find("Crowd")->GetComponent<Firer>()->Finish(true);
    EXPECT_EQ(Journal(), (Strings{"marked:a:win", "marked:b:win", "typed:a:win", "typed:b:win",
                                  "marked:c:win", "typed:c:win"}));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(SceneIntegrationTest, TheNextSceneFindsItsOwnContainer) {
    Load();
    world.Tick(kFrame);
    SignalBus* first = ProbeOn("A")->Bus();
    MonoDI* firstContainer = MonoDI::Instance();

    world.NewScene("Next");
    Journal().clear();
    Load();
    world.Tick(kFrame);
    MonoDI* second = MonoDI::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ProbeOn("A")->Bus(), &second->GetSignalBus());
    EXPECT_TRUE(second->WasStart());
    EXPECT_EQ(Lines("OnSyncStart"), (Strings{"OnSyncStart:a", "OnSyncStart:b"}));
    (void)first;
    (void)firstContainer;
}

TEST_F(SceneIntegrationTest, TheCanvasRendersWithTheSceneCameraFromStartUpOn) {
    const char* scene = R"({"objects": [
      {"name": "System", "components": [{"type": "MonoDI"}]},
      {"name": "Main Camera", "components": [{"type": "engine::Camera"}, {"type": "CameraHandler"}]},
      {"name": "Hud", "components": [{"type": "engine::Canvas"}, {"type": "InjectCameraInCanvas"}]},
      {"name": "Broken", "components": [{"type": "InjectCameraInCanvas"}]},
      {"name": "After", "components": [{"type": "fwtest::Probe", "fields": {"tag": "after"}}]}
    ]})";
    LogCapture log;
    SceneLoader loader(world.GetAssets());
    ASSERT_TRUE(loader.LoadSceneText(scene, "camera.json", world.GetScene()));
    auto* camera = world.Find("Main Camera")->GetComponent<Camera>();
    EXPECT_EQ(world.Find("Main Camera")->GetComponent<CameraHandler>()->Camera.Get(), camera);
    world.Tick(kFrame);
    EXPECT_EQ(world.Find("Hud")->GetComponent<Canvas>()->worldCamera.Get(), camera);
    // A canvas link missing is logged and the behaviours after it still start.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "needs a Canvas on its object"));
    EXPECT_EQ(Lines("OnSyncAfterStart"), (Strings{"OnSyncAfterStart:after"}));
}

}  // namespace

SWL_TYPE(Firer, engine::Behaviour) {}
