// libFuzzer target: scene text of any bytes through the scene loader, over the shipped asset
// folder so that pre-built objects, materials and animation set-ups are reached too. The loader
// must answer with errors, never crash, hang, leak or exhaust memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::SetEcho(false);
        return true;
    }();
    (void)quiet;
    // A fresh asset store each time, so that one input's templates never reach the next.
    engine::Assets assets(SWL_FUZZ_ASSETS);
    engine::Scene scene("Fuzz", "fuzz.json", -1);
    engine::SceneLoader loader(assets);
    loader.LoadSceneText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json", scene);
    return 0;
}
