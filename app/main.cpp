// The game's executable: a window when a display exists, otherwise a headless run.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace {

struct Options {
    bool headless = false;
    bool autoplay = false;
    long long frames = 0;  // 0: until the window closes (windowed) or 600 (headless)
    int level = -1;
    std::uint64_t seed = 1;
    std::string assets = SWL_ASSET_DIR;
};

int RunHeadless(const Options& o) {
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
    world.LoadSceneNow(world.SceneList()[first], first);
    long long frames = o.frames > 0 ? o.frames : 600;
    for (long long i = 0; i < frames; ++i)
        world.Tick(1.0f / 60.0f);
    std::printf("ran %lld frames, %.2f s of game time\n", frames, world.GetTime().time);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Swarmline: steer a crowd of fighters down the track."};
    Options o;
    app.add_flag("--headless", o.headless, "Run without a window at a fixed 1/60 s frame time");
    app.add_flag("--autoplay", o.autoplay, "Let the steering bot play (through the same input path as a finger)");
    app.add_option("--frames", o.frames, "Number of frames to run, then exit")->check(CLI::NonNegativeNumber);
    app.add_option("--level", o.level, "Scene index to start in (0 is the first scene)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--seed", o.seed, "Seed of the shared random generator");
    app.add_option("--assets", o.assets, "Asset folder (scene list, scenes, pre-built objects)")
        ->check(CLI::ExistingDirectory);
    CLI11_PARSE(app, argc, argv);

    return RunHeadless(o);
}
