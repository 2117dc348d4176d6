// The game's sounds: the bank itself, the switch on the preference store, and the effects asked
// for during play, read through a recording sink (no test opens an audio device).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../crowd/CrowdFixtures.h"
#include "engine/audio/Audio.h"
#include "engine/core/EventList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "game/audio/SoundBank.h"
#include "game/audio/SoundEffects.h"
#include "game/crowd/Player.h"
#include "game/framework/MonoDI.h"
#include "game/sim/AutoPilot.h"
#include "game/ui/SoundHandler.h"
#include "game/ui/SoundSwitch.h"
#include "support/TestSupport.h"

namespace {

struct Recorder : engine::Audio::Sink {
    std::vector<engine::Audio::Played> played;
    void OnPlayed(const engine::Audio::Played& p) override { played.push_back(p); }
    std::vector<std::string> Asked() const {
        std::vector<std::string> out;
        for (const auto& p : played)
            if (!p.music)
                out.push_back(p.asked);
        return out;
    }
    int Count(std::string_view name) const {
        int n = 0;
        for (const auto& p : played)
            n += p.asked == name ? p.merged : 0;
        return n;
    }
};

/// A clean audio service and a fresh preference store around each test.
class SoundTest : public testing::Test {
  protected:
    SoundTest() {
        dir = testsupport::TempDir("sound");
        engine::Prefs::SetDirectory(dir);
        engine::Audio::Reset();
        engine::Audio::AddSink(&rec);
        SoundBank::Install();
    }
    ~SoundTest() override { engine::Audio::Reset(); }
    std::string dir;
    Recorder rec;
};

const std::vector<std::string_view> kEffects{
    Sounds::Tap,     Sounds::GateGood, Sounds::GateBad,  Sounds::Join,     Sounds::JoinMany, Sounds::Die,
    Sounds::DieMany, Sounds::Clash,    Sounds::Hit,      Sounds::HitMany,  Sounds::Cleared,  Sounds::Coin,
    Sounds::Jump,    Sounds::Land,     Sounds::BossRoar, Sounds::BossBlow, Sounds::MegaBlow, Sounds::BossDown,
    Sounds::Win,     Sounds::Lose,     Sounds::Button,   Sounds::LevelUp};

}  // namespace

TEST(SoundBankTest, EveryEffectIsRegistered) {
    SoundBank::Install();
    EXPECT_EQ(Sounds::Button, engine::Button::kClickSound);
    for (std::string_view name : kEffects)
        EXPECT_TRUE(engine::Audio::IsRegistered(name)) << name;
}

TEST(SoundBankTest, RenderedSoundsStartAndEndInSilenceAndTheLoopHasNoSeam) {
    // Rendered by the makers a device would use at start-up.
    for (std::string_view name : kEffects) {
        SCOPED_TRACE(std::string(name));
        const engine::audio::Sound s = SoundBank::Render(name, 48000);
        ASSERT_FALSE(s.samples.empty());
        float peak = 0;
        for (float x : s.samples) {
            ASSERT_TRUE(std::isfinite(x));
            peak = std::max(peak, std::fabs(x));
        }
        EXPECT_GT(peak, 0.2f);
        EXPECT_LE(peak, 0.75f);  // headroom for the mix
        EXPECT_LE(s.Length(), 1.6);
        EXPECT_LT(std::fabs(s.samples.front()), 0.01f);
        EXPECT_LT(std::fabs(s.samples.back()), 0.01f);
    }
    const engine::audio::Sound music = SoundBank::Render(Sounds::Music, 48000);
    EXPECT_NEAR(music.Length(), 8.0, 0.01);
    // The loop's last sample leads into its first as neighbouring samples do inside it.
    float biggestStep = 0;
    for (std::size_t i = 1; i < music.samples.size(); ++i)
        biggestStep = std::max(biggestStep, std::fabs(music.samples[i] - music.samples[i - 1]));
    EXPECT_LE(std::fabs(music.samples.front() - music.samples.back()), biggestStep);
}

TEST_F(SoundTest, FreshInstallHasSoundOn) {
    EXPECT_EQ(SoundSwitch::SoundId, "Sound");
    EXPECT_TRUE(SoundSwitch::IsSound());
    SoundHandler::Play(Sounds::Coin);
    EXPECT_EQ(rec.Asked(), std::vector<std::string>{"coin"});
}

TEST_F(SoundTest, OffSurvivesARestartAndSilencesEverything) {
    SoundSwitch::IsSound(false);
    EXPECT_EQ(engine::Prefs::GetInt("Sound", -1), 1);
    EXPECT_TRUE(engine::Audio::IsMuted());
    EXPECT_NE(engine::Prefs::GetInt("Haptic", 0), 1);  // its own key: haptics stay as they were

    // A new run: the service starts unmuted, and a scene's start brings the stored choice back.
    engine::Prefs::Reload();
    engine::Prefs::SetDirectory(dir);
    engine::Audio::Reset();
    engine::Audio::AddSink(&rec);
    EXPECT_FALSE(SoundSwitch::IsSound());
    SoundSwitch::Apply();
    SoundHandler::Play(Sounds::Coin);
    engine::Audio::Play(engine::Button::kClickSound);  // the engine's own requests too
    EXPECT_TRUE(rec.Asked().empty());

    SoundSwitch::IsSound(true);
    EXPECT_EQ(engine::Prefs::GetInt("Sound", -1), 0);
    SoundHandler::Play(Sounds::Coin);
    EXPECT_EQ(rec.Asked(), std::vector<std::string>{"coin"});
}

TEST_F(SoundTest, OnlyAStoredOneMeansOff) {
    for (int stored : {0, 1, 2, -1}) {
        engine::Prefs::SetInt(SoundSwitch::SoundId, stored);
        EXPECT_EQ(SoundSwitch::IsSound(), stored != 1) << stored;
    }
    // A store written behind the switch's back still rules the next effect.
    engine::Prefs::SetInt(SoundSwitch::SoundId, 1);
    SoundHandler::Play(Sounds::Coin);
    EXPECT_TRUE(rec.Asked().empty());
}

TEST_F(SoundTest, TheSwitchsControlsShowTheStateAndTheirClickIsHeardOnlyWhenTurningSoundOn) {
    engine::Log::SetEcho(false);
    engine::World world(engine::WorldSettings{testsupport::SourcePath("assets"), 1});
    engine::SceneLoader loader(world.GetAssets());
    ASSERT_TRUE(loader.LoadSceneText(R"({"objects": [
      {"id": "panel", "name": "Panel", "components": [{"type": "SoundSwitch", "id": "switch",
         "fields": {"_soundOn": {"ref": "on"}, "_soundOff": {"ref": "off"}}}],
       "children": [
         {"id": "on", "name": "SoundOn", "components": [{"type": "engine::Button", "fields": {"onClick": [
            {"target": {"ref": "switch"}, "method": "OnEnableSound"}]}}]},
         {"id": "off", "name": "SoundOff", "components": [{"type": "engine::Button", "fields": {"onClick": [
            {"target": {"ref": "switch"}, "method": "OnDisableSound"}]}}]}]}]})",
                                     "switch.json", world.GetScene()))
        << (loader.Errors().empty() ? "" : loader.Errors().front());
    world.Tick(1.0f / 60.0f);
    engine::GameObject* on =
        world.GetScene().Roots().front()->GetTransform()->Find("SoundOn")->GetGameObject();
    engine::GameObject* off =
        world.GetScene().Roots().front()->GetTransform()->Find("SoundOff")->GetGameObject();
    EXPECT_FALSE(on->ActiveSelf());
    EXPECT_TRUE(off->ActiveSelf());

    off->GetComponent<engine::Button>()->Click();
    EXPECT_FALSE(SoundSwitch::IsSound());
    EXPECT_TRUE(on->ActiveSelf());
    EXPECT_FALSE(off->ActiveSelf());
    EXPECT_TRUE(rec.Asked().empty());  // the click that turned sound off is not heard

    on->GetComponent<engine::Button>()->Click();
    EXPECT_TRUE(SoundSwitch::IsSound());
    EXPECT_FALSE(on->ActiveSelf());
    EXPECT_EQ(rec.Asked(), std::vector<std::string>{"button"});

    // The panel shows the stored state whenever it opens.
    engine::Prefs::SetInt(SoundSwitch::SoundId, 1);
    engine::GameObject* panel = world.GetScene().Roots().front().get();
    panel->SetActive(false);
    panel->SetActive(true);
    EXPECT_TRUE(on->ActiveSelf());
    EXPECT_FALSE(off->ActiveSelf());
    engine::Log::SetEcho(true);
}

// The hand-made level (level 7) played headless by the bot: the level asks for its sounds and nothing
// opens a device.
TEST_F(SoundTest, AHeadlessLevelAsksForItsSoundsAndOpensNoDevice) {
    engine::Log::SetEcho(false);
    engine::Input::Reset();
    engine::Screen::SetSize(1080, 1920);
    {
        engine::World world(engine::WorldSettings{testsupport::SourcePath("assets"), 3});
        ASSERT_TRUE(world.LoadSceneList());
        auto bot = AutoPilot::Install([](int) {});
        const auto& list = world.SceneList();
        const auto level = std::find(list.begin(), list.end(), "scenes/Level7.json");
        ASSERT_NE(level, list.end());
        ASSERT_TRUE(world.LoadSceneNow(*level, static_cast<int>(level - list.begin())));
        // Long enough for the whole track, its platform fight, jump and bends included.
        for (int frame = 0; frame < 60 * 45; ++frame)
            world.Tick(1.0f / 60.0f);
        engine::Input::SetSource(nullptr);
    }
    engine::Input::Reset();
    engine::Log::SetEcho(true);

    ASSERT_FALSE(rec.played.empty());
    EXPECT_TRUE(rec.played.front().music);
    EXPECT_EQ(rec.played.front().name, "music");
    const std::vector<std::string> asked = rec.Asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "tap");
    EXPECT_EQ(rec.Count(Sounds::GateGood) + rec.Count(Sounds::GateBad), 6);  // one per gate group
    EXPECT_GT(rec.Count(Sounds::GateBad), 0);
    EXPECT_GT(rec.Count(Sounds::Join), 0);
    EXPECT_GT(rec.Count(Sounds::Die), 0);
    EXPECT_FALSE(engine::Audio::HasDevice());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// The bus-driven behaviour on its own: each record a moment of play, in the order fired.
TEST_F(SoundTest, EachMomentOfPlayOnTheBusAsksForItsEffect) {
    engine::Log::SetEcho(false);
    double now = 100;
    engine::Audio::SetClock([&now] { return now; });
    {
        engine::World world(engine::WorldSettings{testsupport::SourcePath("assets"), 1});
        engine::SceneLoader loader(world.GetAssets());
        ASSERT_TRUE(loader.LoadSceneText(R"({"objects": [{"id": "system", "name": "System", "components": [
            {"type": "MonoDI"}, {"type": "WaitSystem"}, {"type": "SoundEffects"}]}]})",
                                         "bus.json", world.GetScene()));
        world.Tick(1.0f / 60.0f);
        SignalBus& bus = MonoDI::Instance()->GetSignalBus();
        const auto step = [&](double seconds) {
            now += seconds;
            engine::Audio::Update();
        };
        std::vector<engine::Ref<engine::Transform>> two{world.GetScene().Roots().front()->GetTransform(),
                                                        world.GetScene().Roots().front()->GetTransform()};
        EXPECT_EQ(engine::Audio::CurrentMusic(), "music");

        bus.Fire(TargetGroupControllerSignal(two, true));  // rows built before the run: no join
        bus.Fire(StartMenu::OnStartLevel{});
        bus.Fire(TargetGroupControllerSignal(two, true));
        bus.Fire(TargetGroupControllerSignal(two, false));  // leaving is heard through UnitSignal
        step(1);
        bus.Fire(EnemyPlatformSignal(true, nullptr));
        for (int i = 0; i < 5; ++i)
            bus.Fire(EnemySignal{});
        bus.Fire(UnitSignal(nullptr));
        step(1);
        bus.Fire(EnemyPlatformSignal(false, nullptr));
        bus.Fire(Coin::CoinSignal{});
        Player::OnLvlUp.Invoke(2, engine::Vector2(1, 1), nullptr);
        bus.Fire(FlySignal({}, 1));
        bus.Fire(TriggerPlayerConrollerSignal(engine::Vector3(0)));
        bus.Fire(MutantSignal(engine::Vector3(0), nullptr, false));
        bus.Fire(MutantSignal(engine::Vector3(0), nullptr, true));
        bus.Fire(FinishLevelHandler::FinishSignal(true, 10, true));
        bus.Fire(FinishLevelHandler::FinishSignal(false, 0, true));  // a second end is not heard
        EXPECT_TRUE(engine::Audio::CurrentMusic().empty());          // the fanfare has the stage
        world.NewScene();
    }
    engine::Log::SetEcho(true);
    EXPECT_EQ(rec.Asked(),
              (std::vector<std::string>{"tap", "join", "clash", "hit", "die", "hit", "cleared", "coin",
                                        "levelup", "jump", "land", "boss_roar", "boss_down", "win"}));
    // The four hits after the first became one voice once the first had had its moment.
    EXPECT_EQ(rec.Count(Sounds::Hit), 5);
}

namespace {

/// A short level in code: gates, coins, an enemy platform and a jump, run by the crowd's own
/// controller; the recording sink keeps what was asked for.
class ScriptedLevel : public crowdtest::CrowdTest {
  protected:
    ScriptedLevel() {
        engine::Prefs::SetDirectory(testsupport::TempDir("sound-level"));
        engine::Audio::Reset();
        engine::Audio::AddSink(&sound);
    }
    ~ScriptedLevel() override { engine::Audio::Reset(); }
    /// Where the first voice asked for as `name` sits in the timeline; -1 when there is none.
    int First(std::string_view name) const {
        const std::vector<std::string> asked = sound.Asked();
        for (std::size_t i = 0; i < asked.size(); ++i)
            if (asked[i] == name)
                return static_cast<int>(i);
        return -1;
    }
    void ExpectInOrder(const std::vector<std::string_view>& names) const {
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_GE(First(names[i]), 0) << names[i] << " was never asked for";
            if (i > 0) {
                EXPECT_LT(First(names[i - 1]), First(names[i])) << names[i - 1] << " before " << names[i];
            }
        }
    }
    int Deaths() const { return static_cast<int>(std::count(rec.order.begin(), rec.order.end(), "Unit")); }
    Recorder sound;
};

}  // namespace

TEST_F(ScriptedLevel, TheTimelineOfEffectsFollowsThePlay) {
    Load(R"({"type": "PlayerController", "fields": {"_speed": 8}})",
         R"({"name": "Sound", "components": [{"type": "SoundEffects"}]},
            {"id": "cam", "name": "Main Camera", "position": [0, 6, -8], "rotation": [30, 0, 0],
             "components": [{"type": "engine::Camera", "fields": {"isMainCamera": true}}]},
            {"prefab": "prefabs/Appendor.json", "name": "Gate", "position": [0, 0, 4],
             "overrides": [{"type": "Appendor", "fields": {"_count": 30}}]},
            {"prefab": "prefabs/Coin.json", "name": "Coin0", "position": [0, 0, 9]},
            {"prefab": "prefabs/Coin.json", "name": "Coin1", "position": [0, 0, 10]},
            {"prefab": "prefabs/Coin.json", "name": "Coin2", "position": [0, 0, 11]},
            {"prefab": "prefabs/EnemyPlatform.json", "name": "Platform", "position": [0, 0, 22]},
            {"prefab": "prefabs/JumpRamp.json", "name": "Jump", "position": [0, 0, 50]},
            {"prefab": "prefabs/BossArena.json", "name": "Arena", "position": [0, 0, 75],
             "overrides": [{"path": "Mutant", "type": "Mutant",
                            "fields": {"_camera": {"ref": "cam"}, "_maxHealth": 20, "_takeCount": 2}}]})");
    // Units that leave before the boss fight fall; afterwards they merge into the mega unit.
    struct BossStart {
        std::function<int()> deaths;
        int atStart = -1;
        void On(const MutantSignal& s) {
            if (!s.isDied)
                atStart = deaths();
        }
    } bossStart{[this] { return Deaths(); }};
    bus->Sub(&bossStart, &BossStart::On);
    bus->Fire(StartMenu::OnStartLevel{});
    for (int i = 0; i < 60 * 60 && rec.finishes.empty(); ++i)
        Frame();
    Frame(60);
    ASSERT_EQ(rec.finishes.size(), 1u);
    EXPECT_TRUE(rec.finishes[0].IsWin);
    ExpectInOrder({Sounds::Tap, Sounds::GateGood, Sounds::Join, Sounds::Coin, Sounds::LevelUp, Sounds::Clash,
                   Sounds::Hit, Sounds::Cleared, Sounds::Jump, Sounds::Land, Sounds::BossRoar,
                   Sounds::MegaBlow, Sounds::BossDown, Sounds::Win});
    EXPECT_EQ(sound.Count(Sounds::Coin), 3);
    const auto join = std::find_if(sound.played.begin(), sound.played.end(),
                                   [](const engine::Audio::Played& p) { return p.asked == Sounds::Join; });
    ASSERT_NE(join, sound.played.end());
    EXPECT_EQ(join->merged, 30);  // the gate's thirty, in one voice
    EXPECT_EQ(sound.Count(Sounds::Clash), 1);
    EXPECT_EQ(sound.Count(Sounds::Win), 1);
    EXPECT_EQ(First(Sounds::Lose), -1);
    // Every unit that fell in the fight is in some voice, though far fewer voices sound; the
    // merge into the mega unit sounds as units joining, not dying.
    ASSERT_GT(bossStart.atStart, 12);
    EXPECT_EQ(sound.Count(Sounds::Die), bossStart.atStart);
    EXPECT_EQ(sound.Count(Sounds::Join), 30 + Deaths() - bossStart.atStart);
    int dieVoices = 0;
    for (const auto& p : sound.played)
        dieVoices += p.asked == Sounds::Die;
    EXPECT_LE(dieVoices * 3, bossStart.atStart);
    // Each blow of the fight is heard: the boss's through the crowd's damage, the mega unit's
    // through the boss's.
    EXPECT_GE(sound.Count(Sounds::BossBlow), 1);
    EXPECT_GE(sound.Count(Sounds::MegaBlow), 5);         // 20 health, 2 a blow... and a last one to fall
    EXPECT_TRUE(engine::Audio::CurrentMusic().empty());  // the fanfare has the stage
}

TEST_F(ScriptedLevel, ACrowdWipedOutOnAPlatformLosesWithItsSound) {
    Load(R"({"type": "PlayerController", "fields": {"_speed": 8}})",
         R"({"name": "Sound", "components": [{"type": "SoundEffects"}]},
            {"prefab": "prefabs/EnemyPlatform.json", "name": "Platform", "position": [0, 0, 10]})");
    bus->Fire(StartMenu::OnStartLevel{});
    Frame(60 * 6);
    ASSERT_EQ(rec.finishes.size(), 1u);
    ExpectInOrder({Sounds::Tap, Sounds::Clash, Sounds::Die, Sounds::Lose});
    EXPECT_EQ(sound.Count(Sounds::Lose), 1);
    EXPECT_EQ(First(Sounds::Cleared), -1);
    EXPECT_TRUE(engine::Audio::CurrentMusic().empty());
}
