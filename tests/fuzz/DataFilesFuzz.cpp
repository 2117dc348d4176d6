// libFuzzer target: the game's data files other than scenes, each through the reader the game
// uses, from a file in an asset folder (or the data folder) just as the game finds it. The first
// byte picks the kind; the rest is the file. Every reader must answer with errors, never crash,
// hang, leak or exhaust memory.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/platform/ServiceSettings.h"
#include "engine/render/Material.h"
#include "game/samples/SampleScenes.h"
#include "game/samples/demo/GradientObject.h"
#include "game/track/Positions.h"

namespace {

namespace fs = std::filesystem;

enum Kind : std::uint8_t {
    Prefab,
    MaterialFile,
    Animation,
    SceneList,
    PositionsFile,
    Gradient,
    SampleList,
    Services,
    KindCount
};

// One private copy of the shipped assets, made once: inputs are written into it, and a pre-built
// object under test can still place the shipped ones.
const std::string& Folder() {
    static const std::string dir = [] {
        std::string pattern = (fs::temp_directory_path() / "swl-fuzz-data-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::copy(SWL_FUZZ_ASSETS, pattern + "/assets", fs::copy_options::recursive);
        fs::create_directories(pattern + "/data");
        ::setenv("SWL_DATA_DIR", (pattern + "/data").c_str(), 1);
        engine::Log::SetEcho(false);
        return pattern;
    }();
    return dir;
}

void Put(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string& dir = Folder();
    const std::string assetsDir = dir + "/assets";
    const auto kind = static_cast<Kind>(data[0] % KindCount);
    ++data;
    --size;
    // A fresh asset store each time, so that one input's templates and assets never reach the next.
    engine::Assets assets(assetsDir);
    std::string error;
    switch (kind) {
        case Prefab:
            Put(assetsDir + "/prefabs/Fuzz.json", data, size);
            assets.GetPrefab("prefabs/Fuzz.json", error);
            break;
        case MaterialFile:
            Put(assetsDir + "/materials/Fuzz.json", data, size);
            assets.Get<engine::Material>("Fuzz");
            break;
        case Animation:
            Put(assetsDir + "/animations/Fuzz.json", data, size);
            assets.Get<engine::AnimatorController>("Fuzz");
            break;
        case PositionsFile:
            fs::create_directories(assetsDir + "/positions");
            Put(assetsDir + "/positions/Fuzz.json", data, size);
            assets.Get<Positions>("Fuzz");
            break;
        case Gradient:
            fs::create_directories(assetsDir + "/gradients");
            Put(assetsDir + "/gradients/Fuzz.json", data, size);
            assets.Get<samples::demo::GradientObject>("Fuzz");
            break;
        case SceneList: {
            // Into a folder of its own: the shipped list must stay for the kinds that place prefabs.
            const std::string listDir = dir + "/list";
            fs::create_directories(listDir);
            Put(listDir + "/scenes.json", data, size);
            engine::Assets lists(listDir);
            std::vector<std::string> scenes;
            engine::SceneLoader::ReadSceneList(lists, scenes);
            break;
        }
        case SampleList: {
            const std::string listDir = dir + "/samples";
            fs::create_directories(listDir);
            Put(listDir + "/samples.json", data, size);
            samples::ListSampleScenes(listDir);
            break;
        }
        case Services:
            Put(dir + "/data/services.json", data, size);
            engine::ServiceSettings::Get("gameAnalytics.gameKey");
            break;
        case KindCount:
            break;
    }
    return 0;
}
