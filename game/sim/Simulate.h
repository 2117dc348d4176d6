#pragma once
// `swarmline simulate`: plays levels headless with bots, many runs side by side, and reports how each
// level plays (table, CSV, JSON with every run's crowd over time, PNG chart of the difficulty curve).
#include <string>
#include <vector>

namespace sim {

/// Parses a level selection: "all", "3", "2-5", "1,4,7-9". Levels outside 1..lastLevel are an error.
bool ParseLevels(const std::string& text, int lastLevel, std::vector<int>& out, std::string& why);

/// The subcommand's entry; argv[0] is "simulate". `assets` is the asset folder used unless --assets says.
int SimulateMain(int argc, char** argv, const std::string& assets);

}  // namespace sim
