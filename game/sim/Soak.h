#pragma once
// `swarmline soak`: one process plays level after level through the level flow (next, replay, the random
// replays past the last level), headless, and reports how its resident memory grows.
#include <string>

namespace sim {

/// Resident memory of this process in bytes (0 where it cannot be read).
long long ResidentBytes();

/// The subcommand's entry; argv[0] is "soak". `assets` is the asset folder used unless --assets says.
int SoakMain(int argc, char** argv, const std::string& assets);

}  // namespace sim
