// The sound switch in the game's settings panel, beside the haptics switch, driven through the
// pointer; what is heard is read through a recording sink (no device).
#include "FlowFixtures.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/SceneProgression.h"
#include "game/ui/SettingsHandler.h"
#include "game/ui/SoundSwitch.h"

namespace flowtest {
namespace {

using engine::Vector2;

struct Heard : engine::Audio::Sink {
    std::vector<std::string> effects;
    void OnPlayed(const engine::Audio::Played& p) override {
        if (!p.music)
            effects.push_back(p.asked);
    }
};

class SoundPanelTest : public FlowTest {
  protected:
    SoundPanelTest() {
        engine::Audio::Reset();
        engine::Audio::AddSink(&heard);
    }
    ~SoundPanelTest() override { engine::Audio::Reset(); }

    void Play() {
        const std::string level = ServicesScene(R"({"prefab": "prefabs/LevelUi.json", "name": "LevelUi"},
            {"id": "crowd", "prefab": "prefabs/Crowd.json", "name": "Crowd"})");
        MakeWorld({ServicesScene(), level});
        Enter(1);
        Tap(middle);  // starts the run: the settings button shows
        Frame(10);
    }
    void Tap(Vector2 p) {
        input->Press(p);
        Frame();
        input->Release();
        Frame();
    }
    bool Shown(const std::string& name) const {
        engine::GameObject* go = world->Find(name);
        return go && go->ActiveInHierarchy();
    }
    Vector2 CentreOf(const std::string& name) const {
        engine::GameObject* go = world->Find(name);
        EXPECT_NE(go, nullptr) << name;
        return go ? go->GetComponent<engine::RectTransform>()->GetScreenRect().Center() : Vector2(0);
    }
    engine::Rect RectOf(const std::string& name) const {
        engine::GameObject* go = world->Find(name);
        EXPECT_NE(go, nullptr) << name;
        return go ? go->GetComponent<engine::RectTransform>()->GetScreenRect() : engine::Rect{};
    }
    bool HeardAny(const std::string& name) const {
        return std::find(heard.effects.begin(), heard.effects.end(), name) != heard.effects.end();
    }

    const Vector2 middle{360, 640};
    Heard heard;
};

}  // namespace

TEST_F(SoundPanelTest, TheSwitchSitsBesideTheHapticsSwitchSilencesEverythingAndPersists) {
    Play();
    ASSERT_TRUE(HeardAny("tap"));
    Tap(CentreOf("SettingsButton"));
    ASSERT_TRUE(Shown("SettingsPanel"));
    // Fresh install: sound on, so the control that turns it off shows, below the haptics one.
    EXPECT_TRUE(Shown("SoundOff"));
    EXPECT_FALSE(Shown("SoundOn"));
    EXPECT_TRUE(Shown("HapticOff"));
    const engine::Rect haptic = RectOf("HapticOff"), sound = RectOf("SoundOff");
    EXPECT_FLOAT_EQ(sound.x, haptic.x);
    EXPECT_GE(std::abs(sound.y - haptic.y), haptic.height);  // the rows do not overlap
    EXPECT_TRUE(RectOf("SettingsPanel").Contains(sound.Center()));
    EXPECT_TRUE(HeardAny("button"));

    heard.effects.clear();
    Tap(CentreOf("SoundOff"));
    EXPECT_FALSE(SoundSwitch::IsSound());
    EXPECT_TRUE(engine::Audio::IsMuted());
    EXPECT_TRUE(Shown("SettingsPanel"));  // a tap on the panel's own control keeps it open
    EXPECT_TRUE(Shown("SoundOn"));
    EXPECT_FALSE(Shown("SoundOff"));
    EXPECT_TRUE(SettingsHandler::IsHaptic());  // the other switch is untouched
    Tap(CentreOf("SettingsButton"));           // closes the panel: a click, not heard
    EXPECT_FALSE(Shown("SettingsPanel"));
    EXPECT_TRUE(heard.effects.empty());

    // The next scene starts silent and shows the switch off.
    world->FindObjectOfType<SceneProgression>()->ReloadScene();
    Frame(3);
    Tap(middle);
    Frame(10);
    EXPECT_TRUE(heard.effects.empty());
    Tap(CentreOf("SettingsButton"));
    EXPECT_TRUE(Shown("SoundOn"));
    Tap(CentreOf("SoundOn"));
    EXPECT_TRUE(SoundSwitch::IsSound());
    EXPECT_EQ(engine::Prefs::GetInt(SoundSwitch::SoundId, -1), 0);
    EXPECT_EQ(heard.effects, std::vector<std::string>{"button"});  // turning it on is heard
}

}  // namespace flowtest
