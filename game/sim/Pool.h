#pragma once
// Runs many level runs side by side, each in a process of its own.
//
// The engine has one current world per process, and the game keeps values that outlive a level in
// shared members (the crowd's coins, the boss fight's health, the container's instance). So a run
// gets a fresh process, forked from a parent that has not built a world: no run can see another's
// leftovers, and a run's result does not depend on how many run beside it or in which order.
#include <functional>
#include <string>
#include <vector>

#include "game/sim/LevelRun.h"

namespace sim {

/// Called in the parent as each run finishes (done counts finished runs, in completion order).
using Progress = std::function<void(const RunResult& result, int done, int total)>;

/// Plays every plan with up to `jobs` processes at a time (at least 1) and returns the results in the
/// order of the plans. A run whose process dies comes back with outcome "crash".
std::vector<RunResult> RunAll(const std::vector<RunPlan>& plans, int jobs, const Progress& progress = {});

/// True when a temporary folder for the runs can be found (TMPDIR, else /tmp); else why not.
bool TemporaryFolderUsable(std::string& why);

/// Plays one plan in this process with a preference store of its own in a temporary folder, which is
/// removed afterwards (what a forked run does).
RunResult PlayIsolated(const RunPlan& plan);

}  // namespace sim
