#pragma once
// The shop in the simulator: a spending policy plays the selected levels in order as one campaign per
// seed, carrying its money and upgrades from level to level, and reports when each upgrade level
// became affordable and how the campaign's levels play beside the same levels without upgrades.
#include <array>
#include <string>
#include <vector>

#include "game/services/Economy.h"
#include "game/sim/LevelRun.h"
#include "game/sim/Pool.h"

namespace sim {

/// "none" or "greedy" (after each level, the cheapest upgrade the money affords, one a level).
bool IsSpendPolicy(const std::string& name);

struct CampaignStep {
    int level = 0;
    RunResult run;
    std::array<int, 3> held{};  ///< upgrade levels during the run
    int moneyAfter = 0;         ///< after the payout and the purchase
    int bought = -1;            ///< the UpgradeKind bought after the run, -1 for none
};

struct Campaign {
    std::uint64_t seed = 0;
    std::vector<CampaignStep> steps;
    /// afforded[k][l]: the level number after which level l + 1 of upgrade k was first affordable
    /// (0: never); bought[k][l] likewise for its purchase.
    std::array<std::vector<int>, 3> afforded, bought;
};

/// The policy's purchase with `money` and `held` levels: the UpgradeKind, or -1 for none.
int GreedyChoice(const Economy& economy, int money, const std::array<int, 3>& held);

/// Plays the campaigns: plans are played level by level, every seed's run of a level side by side.
std::vector<Campaign> PlayCampaigns(const Economy& economy, const std::vector<int>& levels,
                                    const RunPlan& base, int seeds, std::uint64_t seedBase, int jobs,
                                    const Progress& progress);

/// The economy section for docs/balance.md: the upgrade table and the per-level comparison with
/// `plain` (the same bot's runs of the same levels with no upgrades).
std::string FormatEconomy(const Economy& economy, const std::vector<Campaign>& campaigns,
                          const std::vector<RunResult>& plain, const std::string& bot, bool markdown);

}  // namespace sim
