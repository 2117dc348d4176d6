// The game's executable: a window when a display exists, otherwise a headless run; or a
// screenshot rendered offscreen.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/gl/App.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/flow/FlowPilot.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/samples/SampleScenes.h"
#include "game/sim/Simulate.h"
#include "game/sim/Soak.h"

namespace {

struct Options {
    bool headless = false;
    bool autoplay = false;
    bool worse = false;
    long long frames = 0;  // 0: until the window closes (windowed) or 600 (headless)
    int level = -1;
    int levels = 0;  // with --autoplay: stop after this many level ends (0: by --frames only)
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
    std::shared_ptr<FlowPilot> bot;

    void OnSceneUnloading() override { reportedScene_ = nullptr; }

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
        engine::World& world = engine::World::Get();
        engine::Scene* scene = &world.GetScene();
        if (scene != reportedScene_)
            if (MonoDI* di = MonoDI::Instance()) {
                reportedScene_ = scene;
                di->GetSignalBus().Sub(this, &RunDuties::OnFinish);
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
};

int Run(const Options& o) {
    engine::WorldSettings settings;
    settings.assetRoot = o.assets;
    settings.seed = o.seed;
    engine::World world(settings);
    world.onSceneLoaded = [](engine::Scene& s) {
        std::printf("scene %d loaded: %s (%zu root objects)\n", s.GetBuildIndex(), s.GetName().c_str(),
                    s.Roots().size());
        std::fflush(stdout);
    };
    if (!world.LoadSceneList())
        return 1;
    int first = o.level >= 0 ? o.level : 0;
    if (first >= world.SceneCountInBuildSettings()) {
        engine::Log::Errorf("--level {} is not in the scene list ({} scenes)", first,
                            world.SceneCountInBuildSettings());
        return 2;
    }
    RunDuties& duties = world.GetSystem<RunDuties>();
    duties.autoplay = o.autoplay || o.worse;
    duties.worse = o.worse;
    if (o.scene.empty())
        world.LoadSceneNow(world.SceneList()[first], first);
    else if (!samples::LoadSampleScene(world, o.scene))
        return 2;

    engine::gl::ViewOptions view;
    view.width = o.width;
    view.height = o.height;
    view.frames = o.frames;
    if (!o.screenshot.empty()) {
        view.screenshot = o.screenshot;
        return engine::gl::RunScreenshot(world, view);
    }
    if (!o.headless) {
        std::string why;
        int rc = engine::gl::RunWindowed(world, view, &why);
        if (rc != engine::gl::kNoDisplay)
            return rc;
        engine::Log::Infof("no window ({}); running headless", why);
    }

    // Headless: fixed 1/60 s frames and the seeded generator, so a run repeats to the bit.
    // With --levels and no --frames, ten minutes of game time per level bound a level that never ends.
    long long frames = o.frames > 0 ? o.frames : (o.autoplay && o.levels > 0 ? 36000LL * o.levels : 600);
    long long i = 0;
    for (; i < frames; ++i) {
        world.Tick(1.0f / 60.0f);
        if (o.levels > 0 && duties.bot && duties.bot->LevelsEnded() >= o.levels)
            break;
    }
    frames = i < frames ? i + 1 : frames;
    std::printf("ran %lld frames, %.2f s of game time\n", frames, world.GetTime().time);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "simulate")
        return sim::SimulateMain(argc - 1, argv + 1, SWL_ASSET_DIR);
    if (argc > 1 && std::string(argv[1]) == "soak")
        return sim::SoakMain(argc - 1, argv + 1, SWL_ASSET_DIR);
    CLI::App app{"Swarmline: steer a crowd of fighters down the track."};
    Options o;
    app.add_flag("--headless", o.headless, "Run without a window at a fixed 1/60 s frame time");
    app.add_flag("--autoplay", o.autoplay,
                 "Let the steering bot play (through the same input path as a finger)");
    app.add_flag("--worse", o.worse,
                 "Let the steering bot play as a poor player: it takes the worse gate of each group");
    app.add_option("--frames", o.frames, "Number of frames to run, then exit")->check(CLI::NonNegativeNumber);
    app.add_option("--levels", o.levels, "With --autoplay: stop after this many levels have ended")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--level", o.level, "Scene index to start in (0 is the first scene)")
        ->check(CLI::NonNegativeNumber);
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
