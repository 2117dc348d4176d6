#pragma once
// The sample scenes: small scenes, one per framework topic, kept apart from the game's levels in
// their own list (assets/samples.json) and opened by name from the command line:
//     {"samples": [{"name": "Injection", "scene": "samples/Injection.json", "about": "..."}]}
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace samples {

struct SampleScene {
    std::string name;   ///< what --scene takes
    std::string scene;  ///< file under the asset folder
    std::string about;  ///< one line for --help
};

/// The list in assetRoot/samples.json; empty, with error lines naming the file, the JSON path and
/// the reason, when it cannot be read.
std::vector<SampleScene> ListSampleScenes(const std::string& assetRoot);

/// Lines for --help: one per sample scene with its name and what it shows.
std::string SampleScenesHelp(const std::string& assetRoot);

/// Loads the sample scene of this name (letter for letter, or ignoring case) in place of the
/// loaded scene, at once. False with an error line listing the names when there is none, or when
/// the scene file does not load.
bool LoadSampleScene(engine::World& world, const std::string& name);

}  // namespace samples
