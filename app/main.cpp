// The game's executable: a window when a display exists, otherwise a headless run; or a
// screenshot rendered offscreen.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/gl/App.h"
#include "game/crowd/PlayerController.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/flow/SceneProgression.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/samples/SampleScenes.h"
#include "game/sim/FlowPilot.h"
#include "game/sim/LevelCheck.h"
#include "game/sim/Simulate.h"
#include "game/sim/Soak.h"

namespace {

constexpr long long kMaxFrames = 1'000'000'000;  // over six months of frames at 60 per second
constexpr int kMaxLevel = 9999;

struct Options {
    bool headless = false;
    bool autoplay = false;
    bool worse = false;
    long long frames = 0;  // 0: until the window closes (windowed) or 600 (headless)
    int level = -1;
    int levels = 0;  // with --autoplay: stop after this many level ends (0: by --frames only)
    int units = 0;   // 0: the level's own crowd
    std::uint64_t seed = 1;
    std::string assets = SWL_ASSET_DIR;
    std::string screenshot;
    int width = 1280;
    int height = 720;
    std::string scene;  // a sample scene by name instead of the scene list
};

// A small duty of the executable that sits between frames: it puts the bot in charge of the input
// after the first frame (so that it also replaces a window's own input source); the bot prints a
// line at the end of each level and the headless run stops after `levels` of them.
class RunDuties : public engine::EngineSystem {
  public:
    bool autoplay = false;
    bool worse = false;
    int units = 0;
    std::shared_ptr<FlowPilot> bot;
    /// True once a scene failed to load; may replace the scene with the error screen.
    std::function<bool()> onLoadFailure;

    void OnSceneUnloading() override {
        reportedScene_ = nullptr;
        unitsScene_ = nullptr;
    }

    // Says how each level ended, so that an unattended run can be read from its output (the
    // autoplay bot prints its own line per level).
    void OnFinish(const FinishLevelHandler::FinishSignal& s) {
        if (autoplay)
            return;
        if (s.IsWin)
            std::printf("level end: won, %d points\n", s.AmountOfPoints);
        else
            std::printf("level end: lost\n");
        std::fflush(stdout);
    }

    void OnEndOfFrame() override {
        if (onLoadFailure && onLoadFailure())
            return;
        engine::World& world = engine::World::Get();
        engine::Scene* scene = &world.GetScene();
        if (scene != reportedScene_)
            if (MonoDI* di = MonoDI::Instance()) {
                reportedScene_ = scene;
                di->GetSignalBus().Sub(this, &RunDuties::OnFinish);
            }
        // A crowd of a given size for measurements, set once per level as it starts.
        if (units > 0 && scene != unitsScene_ && scene->GetBuildIndex() >= 1)
            if (auto* pc = world.FindObjectOfType<PlayerController>()) {
                unitsScene_ = scene;
                pc->AddUnits(units - pc->GetCountUnits());
            }
        if (autoplay && !bot) {
            bot = FlowPilot::Install([](const FlowPilot::LevelResult& r) {
                std::printf("level %d %s crowd %d money %d\n", r.level, r.won ? "won" : "lost", r.crowd,
                            r.money);
                std::fflush(stdout);
            });
            bot->Steering().pickWorse = worse;
        }
    }

  private:
    engine::Scene* reportedScene_ = nullptr;
    engine::Scene* unitsScene_ = nullptr;
};

// A scene that cannot be loaded never runs as an empty world: a scripted run (headless or a
// screenshot) stops with the loader's message and exit code 3; a window shows the message.
constexpr int kSceneLoadFailed = 3;

std::string LoadFailureMessage(const engine::Scene& scene, const std::vector<std::string>& errors) {
    std::string m = "cannot load scene '" + scene.GetPath() + "': " + errors.front();
    if (errors.size() > 1)
        m += " (and " + std::to_string(errors.size() - 1) + " more error" + (errors.size() > 2 ? "s" : "") +
             ")";
    return m;
}

/// Replaces the loaded scene with one that shows the error of a failed load.
void ShowLoadError(engine::World& world, const std::string& message) {
    const engine::Json text = "This level cannot be loaded.\n\n" + message + "\n\nClose the window to quit.";
    const std::string scene = R"({"objects": [
        {"name": "Camera", "components": [{"type": "engine::Camera", "fields": {"isMainCamera": true,
            "clearFlags": "SolidColor", "backgroundColor": [0.16, 0.06, 0.06, 1]}}]},
        {"name": "Load Error", "components": [{"type": "engine::Canvas"}, {"type": "engine::RectTransform"}],
         "children": [{"name": "Message", "components": [
            {"type": "engine::RectTransform", "fields": {"anchorMin": [0.06, 0.06], "anchorMax": [0.94, 0.94],
                "sizeDelta": [0, 0]}},
            {"type": "engine::Text", "fields": {"fontSize": 26, "alignment": "MiddleCenter",
                "color": [1, 0.92, 0.85, 1], "text": )" +
                              text.dump() + "}}]}]}]}";
    engine::SceneLoader loader(world.GetAssets());
    loader.LoadSceneText(scene, "(load error)", world.NewScene("Load Error"));
}

int Run(const Options& o) {
    engine::WorldSettings settings;
    settings.assetRoot = o.assets;
    settings.seed = o.seed;
    engine::World world(settings);
    std::string loadFailure;  // the first failed load's message
    world.onSceneLoaded = [&world, &loadFailure](engine::Scene& s) {
        std::printf("scene %d loaded: %s (%zu root objects)\n", s.GetBuildIndex(), s.GetName().c_str(),
                    s.Roots().size());
        std::fflush(stdout);
        if (!world.SceneLoadErrors().empty() && loadFailure.empty())
            loadFailure = LoadFailureMessage(s, world.SceneLoadErrors());
    };
    if (!world.LoadSceneList())
        return 1;
    int first = o.level >= 0 ? o.level : 0;
    if (first >= world.SceneCountInBuildSettings()) {
        engine::Log::Errorf("--level {} is not in the scene list ({} scenes)", first,
                            world.SceneCountInBuildSettings());
        return 2;
    }
    if (o.level >= 1 && o.scene.empty())
        world.GetSystem<LevelPickedByHand>();
    RunDuties& duties = world.GetSystem<RunDuties>();
    duties.autoplay = o.autoplay || o.worse;
    duties.worse = o.worse;
    duties.units = o.units;
    if (o.scene.empty())
        world.LoadSceneNow(world.SceneList()[first], first);
    else if (!samples::LoadSampleScene(world, o.scene))
        return 2;
    const bool scripted = o.headless || !o.screenshot.empty();
    if (!loadFailure.empty() && !scripted)
        ShowLoadError(world, loadFailure);
    // A level reached later that fails is shown the same way, from the frame after its load.
    duties.onLoadFailure = [&world, &loadFailure, scripted, shown = false]() mutable {
        if (!scripted && !loadFailure.empty() && !shown) {
            shown = true;
            ShowLoadError(world, loadFailure);
        }
        return !loadFailure.empty();
    };
    if (!loadFailure.empty() && o.headless) {
        engine::Log::Error(loadFailure);
        return kSceneLoadFailed;
    }

    engine::gl::ViewOptions view;
    view.width = o.width;
    view.height = o.height;
    view.frames = o.frames;
    if (!o.screenshot.empty()) {
        view.screenshot = o.screenshot;
        if (!loadFailure.empty())
            ShowLoadError(world, loadFailure);  // the picture then shows what went wrong
        const int rc = engine::gl::RunScreenshot(world, view);
        if (!loadFailure.empty()) {
            engine::Log::Error(loadFailure);
            return kSceneLoadFailed;
        }
        return rc;
    }
    if (!o.headless) {
        std::string why;
        int rc = engine::gl::RunWindowed(world, view, &why);
        if (rc != engine::gl::kNoDisplay)
            return loadFailure.empty() ? rc : kSceneLoadFailed;
        engine::Log::Infof("no window ({}); running headless", why);
        if (!loadFailure.empty()) {
            engine::Log::Error(loadFailure);
            return kSceneLoadFailed;
        }
    }

    // Headless: fixed 1/60 s frames and the seeded generator, so a run repeats to the bit.
    // With --levels and no --frames, ten minutes of game time per level bound a level that never ends.
    long long frames = o.frames > 0 ? o.frames : (o.autoplay && o.levels > 0 ? 36000LL * o.levels : 600);
    long long i = 0;
    for (; i < frames && loadFailure.empty(); ++i) {
        world.Tick(1.0f / 60.0f);
        if (o.levels > 0 && duties.bot && duties.bot->LevelsEnded() >= o.levels)
            break;
    }
    frames = i < frames && loadFailure.empty() ? i + 1 : i;
    std::printf("ran %lld frames, %.2f s of game time\n", frames, world.GetTime().time);
    if (!loadFailure.empty()) {
        engine::Log::Error(loadFailure);
        return kSceneLoadFailed;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "simulate")
        return sim::SimulateMain(argc - 1, argv + 1, SWL_ASSET_DIR);
    if (argc > 1 && std::string(argv[1]) == "soak")
        return sim::SoakMain(argc - 1, argv + 1, SWL_ASSET_DIR);
    if (argc > 1 && std::string(argv[1]) == "levelgen")
        return sim::LevelgenMain(argc - 1, argv + 1, SWL_ASSET_DIR);
    CLI::App app{"Swarmline: steer a crowd of fighters down the track."};
    Options o;
    app.add_flag("--headless", o.headless, "Run without a window at a fixed 1/60 s frame time");
    app.add_flag("--autoplay", o.autoplay,
                 "Let the steering bot play (through the same input path as a finger)");
    app.add_flag("--worse", o.worse,
                 "Let the steering bot play as a poor player: it takes the worse gate of each group");
    // Ranges are spelled as people read them (a check against a type's limits would print a
    // 309-digit bound).
    app.add_option("--frames", o.frames,
                   "Frames to run, then exit. 0 (the default): until the window closes; a headless run "
                   "then stops after 600 frames (10 s), or with --autoplay --levels N after ten minutes "
                   "of game time per level, and a screenshot draws 1")
        ->check(CLI::Range(0LL, kMaxFrames).description("from 0 to " + std::to_string(kMaxFrames)));
    app.add_option("--levels", o.levels, "With --autoplay: stop after this many levels have ended")
        ->check(CLI::Range(0, kMaxLevel).description("from 0 to " + std::to_string(kMaxLevel)));
    app.add_option("--level", o.level,
                   "Scene index to start in (0 is the first scene); the screen then names that level")
        ->check(CLI::Range(0, kMaxLevel).description("from 0 to " + std::to_string(kMaxLevel)));
    app.add_option("--units", o.units, "Size of the crowd at the start of a level (for measurements)")
        ->check(CLI::Range(1, PlayerController::kMaxUnits));
    app.add_option("--seed", o.seed, "Seed of the shared random generator");
    app.add_option("--assets", o.assets, "Asset folder (scene list, scenes, pre-built objects)")
        ->check(CLI::ExistingDirectory);
    app.add_option("--screenshot", o.screenshot,
                   "Render offscreen (no display needed) and write the last frame as a PNG");
    app.add_option("--width", o.width, "Width of the window or screenshot in pixels")
        ->check(CLI::Range(16, 8192));
    app.add_option("--height", o.height, "Height of the window or screenshot in pixels")
        ->check(CLI::Range(16, 8192));
    app.add_option("--scene", o.scene, "Open a sample scene by name (listed below) instead of the levels");
    app.footer([] { return samples::SampleScenesHelp(SWL_ASSET_DIR); });
    CLI11_PARSE(app, argc, argv);

    return Run(o);
}
