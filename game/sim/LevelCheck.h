#pragma once
// `swarmline levelgen`: writes a generated level's scene, checks generated levels with the bots, and
// picks for each generated level of the scene list a layout the bots pass.
//
// A generated level passes when the best bot wins every seed, the human-like bot's win rate lies in
// the band for its level (HumanBand, give or take one run), the random bot loses most runs, the best
// bot's run takes 60 to 100 s, and no run times out, fails or lets a unit fall through the world.
#include <string>
#include <vector>

#include "game/sim/LevelRun.h"

namespace sim {

/// The human-like bot's win rate a level asks for, in percent: from 70-100 at level 13 down to 30-70
/// at level 200 (and past it).
struct Band {
    int low = 0, high = 100;
};
Band HumanBand(int level);

struct Verdict {
    bool pass = true;
    std::string why;  ///< the first rule broken, empty when it passes
};
/// Judges one level from its runs (every bot), using the runs of the first `seeds` seeds from
/// `seedBase` on.
Verdict Judge(int level, const std::vector<RunResult>& runs, int seeds, std::uint64_t seedBase = 1);

/// The subcommand's entry; argv[0] is "levelgen".
int LevelgenMain(int argc, char** argv, const std::string& assets);

}  // namespace sim
