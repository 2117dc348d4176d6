/*
 * Condenses run results into one Summary per level and bot and renders them as text. Summarise
 * groups the runs, counts outcomes, averages the totals and takes crowd percentiles through
 * Percentile. FormatTable, FormatCsv and FormatJson then print those summaries without computing
 * anything further beyond rounding and a percentage; FormatJson also appends the single runs. The
 * functions share no state, and each format spells out its own column list, so a new Summary field
 * has to be added to each of them by hand.
 */
#include "game/sim/Report.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

namespace sim {

// Takes the values by copy, so sorting leaves the caller's order alone. The empty case must return
// first, because size() - 1 would wrap around below.
int Percentile(std::vector<int> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // With 5 values, q = 0.1 gives ceil(0.5) = 1 and so index 0, q = 0.5 gives index 2 and q = 0.9
    // index 4. The clamp keeps q = 0, whose rank is 0, from asking for index -1.
    const double rank = std::ceil(q * static_cast<double>(values.size()));
    const std::size_t i = static_cast<std::size_t>(std::clamp(rank - 1.0, 0.0, double(values.size() - 1)));
    return values[i];
}

std::vector<Summary> Summarise(const std::vector<RunResult>& results, const std::vector<std::string>& bots) {
    // The outer map's key order makes the levels ascend. The pointers refer into `results`, which
    // outlives them here.
    std::map<int, std::map<std::string, std::vector<const RunResult*>>> byLevel;
    for (const RunResult& r : results)
        byLevel[r.level][r.bot].push_back(&r);
    std::vector<Summary> out;
    for (const auto& [level, byBot] : byLevel) {
        // Walking the caller's list, not the map, keeps the bots in the given order; runs of a bot
        // that is not listed are left out.
        for (const std::string& bot : bots) {
            auto it = byBot.find(bot);
            if (it == byBot.end())
                continue;
            Summary s;
            s.level = level;
            s.bot = bot;
            std::vector<int> crowd;
            for (const RunResult* r : it->second) {
                ++s.runs;
                s.wins += r->Won() ? 1 : 0;
                s.timeouts += r->outcome == "timeout" ? 1 : 0;
                s.failures += (r->outcome == "error" || r->outcome == "crash") ? 1 : 0;
                // Failed runs count here too, with whatever they recorded. A crashed run brings a
                // 0, so 2 crashes among 20 runs already make the 10th percentile 0.
                crowd.push_back(r->crowdAtBoss);
                s.durationMean += r->duration;
                s.coinsMean += r->coins;
                s.moneyMean += r->money;
                s.hazardLossesMean += r->hazardLosses;
            }
            if (s.runs > 0) {
                // The cast avoids integer division: 13 wins in 20 runs give 0.65, not 0.
                s.winRate = double(s.wins) / s.runs;
                s.durationMean /= s.runs;
                s.coinsMean /= s.runs;
                s.moneyMean /= s.runs;
                s.hazardLossesMean /= s.runs;
            }
            s.crowdP10 = Percentile(crowd, 0.1);
            s.crowdMedian = Percentile(crowd, 0.5);
            s.crowdP90 = Percentile(crowd, 0.9);
            out.push_back(s);
        }
    }
    return out;
}

std::string FormatTable(const std::vector<Summary>& summaries, bool markdown) {
    std::string out;
    const char* head[] = {"level",  "bot",   "runs",  "win %",  "boss p10", "boss med", "boss p90",
                          "time s", "coins", "money", "hazard", "timeouts", "errors"};
    // Minimum widths, one per heading: a longer cell is not cut but pushes its line out. `row`
    // indexes this array by cell, so headings, widths and the cells of a summary row must stay
    // equal in number and order.
    const int width[] = {5, 6, 4, 5, 8, 8, 8, 6, 5, 6, 6, 8, 6};
    auto row = [&](const std::vector<std::string>& cells) {
        std::string line = markdown ? "|" : "";
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const bool left = i == 1;
            line += markdown ? " " : (i ? "  " : "");
            line +=
                left ? fmt::format("{:<{}}", cells[i], width[i]) : fmt::format("{:>{}}", cells[i], width[i]);
            line += markdown ? " |" : "";
        }
        out += line + "\n";
    };
    row(std::vector<std::string>(std::begin(head), std::end(head)));
    if (markdown) {
        // The colon's side sets the Markdown alignment: left for the bot column, right for the
        // numbers. It takes the place of one dash, so a width of 6 gives a colon and 5 dashes and
        // the source lines up.
        std::string line = "|";
        for (std::size_t i = 0; i < std::size(width); ++i)
            line += i == 1 ? " :" + std::string(width[i] - 1, '-') + " |"
                           : " " + std::string(width[i] - 1, '-') + ": |";
        out += line + "\n";
    }
    for (const Summary& s : summaries)
        row({std::to_string(s.level), s.bot, std::to_string(s.runs), fmt::format("{:.0f}", s.winRate * 100),
             std::to_string(s.crowdP10), std::to_string(s.crowdMedian), std::to_string(s.crowdP90),
             fmt::format("{:.1f}", s.durationMean), fmt::format("{:.1f}", s.coinsMean),
             fmt::format("{:.0f}", s.moneyMean), fmt::format("{:.1f}", s.hazardLossesMean),
             std::to_string(s.timeouts), std::to_string(s.failures)});
    return out;
}

// The win rate is a fraction here (0.6500), where the table shows 65. Cells are not quoted, so a
// bot name must not hold a comma. The format string follows the header's order, in which hazard
// losses come last, unlike in the table.
std::string FormatCsv(const std::vector<Summary>& summaries) {
    std::string out =
        "level,bot,runs,wins,win_rate,crowd_at_boss_p10,crowd_at_boss_median,crowd_at_boss_p90,"
        "duration_mean_s,coins_mean,money_mean,timeouts,errors,hazard_losses_mean\n";
    for (const Summary& s : summaries)
        out += fmt::format("{},{},{},{},{:.4f},{},{},{},{:.2f},{:.2f},{:.2f},{},{},{:.2f}\n", s.level, s.bot,
                           s.runs, s.wins, s.winRate, s.crowdP10, s.crowdMedian, s.crowdP90, s.durationMean,
                           s.coinsMean, s.moneyMean, s.timeouts, s.failures, s.hazardLossesMean);
    return out;
}

// The sample spacing is stored once at the top, because each run's crowd list holds bare sizes:
// with 0.5 s, entry 4 lies 2 s after the start tap.
std::string FormatJson(const std::vector<Summary>& summaries, const std::vector<RunResult>& results,
                       float sampleEvery) {
    nlohmann::json j;
    j["crowd_sample_every_s"] = sampleEvery;
    // Set as an array up front so that an empty list is written as [] and the key is still there.
    j["summary"] = nlohmann::json::array();
    for (const Summary& s : summaries)
        j["summary"].push_back({{"level", s.level},
                                {"bot", s.bot},
                                {"runs", s.runs},
                                {"wins", s.wins},
                                {"win_rate", s.winRate},
                                {"crowd_at_boss_p10", s.crowdP10},
                                {"crowd_at_boss_median", s.crowdMedian},
                                {"crowd_at_boss_p90", s.crowdP90},
                                {"duration_mean_s", s.durationMean},
                                {"coins_mean", s.coinsMean},
                                {"money_mean", s.moneyMean},
                                {"timeouts", s.timeouts},
                                {"errors", s.failures},
                                {"hazard_losses_mean", s.hazardLossesMean}});
    j["runs"] = nlohmann::json::array();
    for (const RunResult& r : results) {
        nlohmann::json rj;
        ToJson(rj, r);
        j["runs"].push_back(std::move(rj));
    }
    return j.dump(1) + "\n";
}

}  // namespace sim
