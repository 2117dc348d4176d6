#pragma once
// What the simulator tells a level's designer: per level and bot, how often it is won and how the crowd
// fares, as a table, CSV and JSON.
#include <string>
#include <vector>

#include "game/sim/LevelRun.h"

namespace sim {

struct Summary {
    int level = 0;
    std::string bot;
    int runs = 0;
    int wins = 0;
    int timeouts = 0;
    int failures = 0;  ///< runs that ended in an error or a crash
    double winRate = 0;
    /// Crowd at the boss over all runs (0 for a run that never got there).
    int crowdP10 = 0, crowdMedian = 0, crowdP90 = 0;
    double durationMean = 0;  ///< game seconds
    double coinsMean = 0;
    double moneyMean = 0;
    double hazardLossesMean = 0;  ///< crowd units killed by hazards in a run
};

/// Value at fraction q (0..1) of the sorted values, nearest rank; 0 for none.
int Percentile(std::vector<int> values, double q);

/// One summary per (level, bot), levels ascending, bots in the order given.
std::vector<Summary> Summarise(const std::vector<RunResult>& results, const std::vector<std::string>& bots);

/// A fixed-width table for the terminal and for docs (Markdown pipe table when `markdown`).
std::string FormatTable(const std::vector<Summary>& summaries, bool markdown = false);
std::string FormatCsv(const std::vector<Summary>& summaries);
/// The summaries, and every run with its crowd over time.
std::string FormatJson(const std::vector<Summary>& summaries, const std::vector<RunResult>& results,
                       float sampleEvery);

}  // namespace sim
