/*
 * Runs the command-line simulator: it parses the options, plays every chosen level with every bot
 * and seed, and prints and writes the reports. SimulateMain checks levels, bots, spending policy
 * and temporary folder before the first run starts, so that a typing mistake costs no playing
 * time. It then builds the plans, hands them to RunAll and, with greedy spending, plays campaigns
 * on top. Summaries come from the plain runs only; campaign runs feed the economy tables and the
 * failure count. The exit status is 2 for bad input found here, 1 for a failed run or file, else
 * 0.
 */
#include "game/sim/Simulate.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/OutputFile.h"
#include "engine/core/Prefs.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/sim/Bots.h"
#include "game/sim/Chart.h"
#include "game/sim/Pool.h"
#include "game/sim/Report.h"
#include "game/sim/Spending.h"

namespace sim {
namespace {

// Empty parts are dropped, so "1,,3" gives 1 and 3 and a trailing comma does no harm.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, sep))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// True only if the whole text is a number that fits: "3x" fails because one character is left
// over, while an empty text or an overflow makes stoi throw. `out` may have been changed even when
// this returns false.
bool ParseInt(const std::string& s, int& out) {
    try {
        std::size_t used = 0;
        out = std::stoi(s, &used);
        return used == s.size();
    } catch (const std::exception&) {
        return false;
    }
}

// The number of levels in the scene list, read without building a world, through the same guarded
// reader as the game (a FIFO or a huge file there is refused, not waited on).
int LevelCount(const std::string& assets, std::string& why) {
    const std::string path = assets + "/scenes.json";
    std::string text, reason;
    if (!engine::ReadTextFile(path, text, &reason)) {
        why = path + ": " + reason;
        return -1;
    }
    try {
        const auto j = nlohmann::json::parse(text);
        // Entry 0 of the list is not a level, so 5 scenes mean levels 1 to 4. A missing "scenes"
        // key throws and is reported like broken JSON.
        return static_cast<int>(j.at("scenes").size()) - 1;
    } catch (const std::exception& e) {
        why = path + ": " + e.what();
        return -1;
    }
}

bool WriteText(const std::string& path, const std::string& text) {
    std::string why;
    if (!engine::WriteOutputFile(path, text, why)) {
        engine::Log::Errorf("simulate: cannot write {}: {}", path, why);
        return false;
    }
    return true;
}

}  // namespace

// Turns "all" or a list such as "1,4,7-9" into level numbers, in the order given. On failure `why`
// holds the message, and `out` may already hold the parts before the bad one.
bool ParseLevels(const std::string& text, int lastLevel, std::vector<int>& out, std::string& why) {
    out.clear();
    if (text == "all") {
        for (int i = 1; i <= lastLevel; ++i)
            out.push_back(i);
        // The comma expression sets the message and yields false when there was nothing to add.
        return !out.empty() || (why = "the scene list has no level", false);
    }
    for (const std::string& part : Split(text, ',')) {
        int a = 0, b = 0;
        // The search starts at the second character so that a leading minus stays part of the
        // number: "-3" is read as -3 and refused by the bounds below, while "2-5" splits into 2
        // and 5.
        const auto dash = part.find('-', 1);
        const bool range = dash != std::string::npos;
        if (range ? !(ParseInt(part.substr(0, dash), a) && ParseInt(part.substr(dash + 1), b))
                  : !ParseInt(part, a)) {
            why = "not a level or range: " + part;
            return false;
        }
        if (!range)
            b = a;
        // Since a may not exceed b, these tests hold both ends within 1 to lastLevel, which also
        // bounds the loop below.
        if (a < 1 || b > lastLevel || a > b) {
            why = "levels run from 1 to " + std::to_string(lastLevel) + ": " + part;
            return false;
        }
        // Overlaps are played once: "1-3,2-5" gives 1, 2, 3, 4, 5.
        for (int i = a; i <= b; ++i)
            if (std::find(out.begin(), out.end(), i) == out.end())
                out.push_back(i);
    }
    if (out.empty())
        why = "no level given";
    return !out.empty();
}

int SimulateMain(int argc, char** argv, const std::string& defaultAssets) {
    CLI::App app{"Plays levels headless with bots and reports how each level plays.", "swarmline simulate"};
    std::string levelsText = "all";
    int seeds = 20;
    std::uint64_t seedBase = 1;
    std::string botsText = "best,human,random";
    // hardware_concurrency may return 0 when the count is unknown; at least one job is needed.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    int jobs = static_cast<int>(cores);
    std::string assets = defaultAssets;
    std::string out, csv, chart, markdown;
    float maxSeconds = 300;
    float sampleEvery = 0.5f;
    bool quiet = false;
    std::string spend = "none";
    std::string economyOut;
    app.add_option("--levels", levelsText, "Levels to play: all, 3, 2-5 or 1,4,7-9")->capture_default_str();
    app.add_option("--seeds", seeds, "Runs per level and bot, seeds seed-base, seed-base+1, ...")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--seed-base", seedBase, "First seed")->capture_default_str();
    app.add_option("--bots", botsText, "Bots, comma-separated: best, human, random")->capture_default_str();
    app.add_option("-j,--jobs", jobs, "Runs played at the same time (default: all cores)")
        ->check(CLI::Range(1, 4096))
        ->capture_default_str();
    app.add_option("--assets", assets, "Asset folder")->check(CLI::ExistingDirectory);
    app.add_option("-o,--out", out, "JSON file: summary and every run with its crowd over time");
    app.add_option("--csv", csv, "CSV file: the summary table");
    app.add_option("--chart", chart, "PNG file: win rate and crowd at the boss per level");
    app.add_option("--markdown", markdown, "Markdown file: the summary table");
    app.add_option("--max-seconds", maxSeconds, "Game seconds after which a run counts as a timeout")
        ->check(CLI::Range(1.0f, 3600.0f))
        ->capture_default_str();
    app.add_option("--sample-every", sampleEvery, "Spacing of the crowd-size samples, game seconds")
        ->check(CLI::Range(0.05f, 60.0f))
        ->capture_default_str();
    app.add_option("--spend", spend,
                   "Shop spending: none, or greedy (the human bot plays the levels in order as one campaign "
                   "per seed and buys the cheapest affordable upgrade after each level)")
        ->capture_default_str();
    app.add_option("--economy", economyOut, "Markdown file: the economy tables (with --spend greedy)");
    app.add_flag("-q,--quiet", quiet, "No progress line");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A request for help also arrives as a ParseError; exit prints the fitting text and
        // returns the status for it.
        return app.exit(e);
    }

    std::string why;
    const int lastLevel = LevelCount(assets, why);
    std::vector<int> levels;
    if (lastLevel < 0 || !ParseLevels(levelsText, lastLevel, levels, why)) {
        std::fprintf(stderr, "simulate: %s\n", why.c_str());
        return 2;
    }
    // A NaN is neither below 1 nor above 3600, so comparing with the range's ends does not rule it
    // out, and no game time would ever compare as past such a limit.
    if (!std::isfinite(maxSeconds)) {
        std::fprintf(stderr, "simulate: --max-seconds must be a number of seconds from 1 to 3600\n");
        return 2;
    }
    std::vector<std::string> bots = Split(botsText, ',');
    if (bots.empty()) {
        std::fprintf(stderr, "simulate: --bots names no bot (best, human, random)\n");
        return 2;
    }
    // Asked once in the parent, so that a bad setting gives a single message and not one failure
    // per run.
    if (!TemporaryFolderUsable(why)) {
        std::fprintf(stderr, "simulate: %s\n", why.c_str());
        return 2;
    }
    for (const std::string& b : bots)
        if (!IsBotName(b)) {
            std::fprintf(stderr, "simulate: unknown bot %s (best, human, random)\n", b.c_str());
            return 2;
        }

    if (!IsSpendPolicy(spend)) {
        std::fprintf(stderr, "simulate: unknown spending policy %s (none, greedy)\n", spend.c_str());
        return 2;
    }
    // The same bot plays the campaigns and the runs they are compared with, so its plain runs must
    // be among the plans even if --bots left it out.
    const std::string spender = "human";
    if (spend == "greedy" && std::find(bots.begin(), bots.end(), spender) == bots.end())
        bots.push_back(spender);  // the campaign's levels beside the same bot's without upgrades

    // Each level and bot gets the same seeds, so their results can be compared seed by seed. With
    // 4 levels, 3 bots and 20 seeds from base 1 this makes 240 plans with seeds 1 to 20.
    std::vector<RunPlan> plans;
    for (int level : levels)
        for (const std::string& bot : bots)
            for (int s = 0; s < seeds; ++s) {
                RunPlan plan;
                plan.level = level;
                plan.bot = bot;
                plan.seed = seedBase + static_cast<std::uint64_t>(s);
                plan.assets = assets;
                plan.maxSeconds = maxSeconds;
                plan.sampleEvery = sampleEvery;
                plans.push_back(plan);
            }

    const bool tty = ::isatty(STDERR_FILENO) != 0;
    const auto start = std::chrono::steady_clock::now();
    // -1 / 10 is 0 in integer division, so output to a file starts at 10 percent and not with the
    // first run.
    int lastPercent = -1;
    double cpuSeconds = 0, gameSeconds = 0;
    // Called in this process after each finished run, by RunAll and again for the campaigns. The
    // sums come before the quiet check because the closing line needs them even without progress
    // output.
    auto progress = [&](const RunResult& r, int done, int total) {
        cpuSeconds += r.wallSeconds;
        gameSeconds += static_cast<double>(r.frames) / 60.0;
        if (quiet)
            return;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The floor avoids dividing by zero right after the start. If 60 of 240 runs are done
        // after 30 s, the rate is 2 runs/s and 90 s remain.
        const double rate = done / std::max(elapsed, 1e-6);
        const int percent = done * 100 / total;
        const std::string line =
            fmt::format("simulate: {}/{} runs ({}%)  level {} {} seed {}: {}  {:.1f} runs/s  eta {:.0f} s",
                        done, total, percent, r.level, r.bot, r.seed, r.outcome, rate, (total - done) / rate);
        if (tty) {
            // The carriage return rewrites the same terminal line; padding to 100 characters
            // covers what a longer line left behind.
            std::fprintf(stderr, "\r%-100s", line.c_str());
            if (done == total)
                std::fprintf(stderr, "\n");
        } else if (percent / 10 != lastPercent / 10 || done == total) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        lastPercent = percent;
        std::fflush(stderr);
    };
    const std::vector<RunResult> results = RunAll(plans, jobs, progress);
    std::vector<RunResult> campaignFailed;
    std::string economyText, economyMarkdown;
    if (spend == "greedy") {
        const Economy economy = Economy::Load(assets + "/economy.json");
        RunPlan base;
        base.bot = spender;
        base.assets = assets;
        base.maxSeconds = maxSeconds;
        base.sampleEvery = sampleEvery;
        // A campaign plays its levels in ascending order whatever order --levels had, as money and
        // upgrades carry over. The plans above are already built and played, so sorting does not
        // affect them.
        std::sort(levels.begin(), levels.end());
        // The first batch left this at 100, which would make the campaigns' first run print a line
        // at once when output is not a terminal.
        lastPercent = -1;
        const std::vector<Campaign> campaigns =
            PlayCampaigns(economy, levels, base, seeds, seedBase, jobs, progress);
        // Both texts come from the same campaigns, set beside the plain runs in `results`: one for
        // the terminal, one for the Markdown file.
        economyText = FormatEconomy(economy, campaigns, results, spender, false);
        economyMarkdown = FormatEconomy(economy, campaigns, results, spender, true);
        // Campaign runs are not part of `results`, so their errors and crashes are gathered here
        // to count towards the exit status.
        for (const Campaign& c : campaigns)
            for (const CampaignStep& step : c.steps)
                if (step.run.outcome == "error" || step.run.outcome == "crash")
                    campaignFailed.push_back(step.run);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const std::vector<Summary> summaries = Summarise(results, bots);
    std::printf("%s", FormatTable(summaries).c_str());
    std::printf("%zu runs in %.1f s with %d jobs: %.1f runs/s; one run plays %.0fx faster than real time\n",
                results.size(), elapsed, jobs, results.size() / std::max(elapsed, 1e-6),
                gameSeconds / std::max(cpuSeconds, 1e-6));
    if (!economyText.empty())
        std::printf("\nEconomy (--spend greedy):%s", economyText.c_str());
    // The write stands before `&& ok` in each line below, so one file that fails does not keep the
    // others from being written, yet the failure sticks.
    bool ok = true;
    if (!economyOut.empty())
        ok = WriteText(economyOut, economyMarkdown) && ok;
    if (!out.empty())
        ok = WriteText(out, FormatJson(summaries, results, sampleEvery)) && ok;
    if (!csv.empty())
        ok = WriteText(csv, FormatCsv(summaries)) && ok;
    if (!markdown.empty())
        ok = WriteText(markdown, FormatTable(summaries, true)) && ok;
    if (!chart.empty())
        ok = WriteChart(chart, summaries, bots) && ok;
    // Only errors and crashes count. A loss or a timeout is a valid finding about a level and
    // leaves the exit status at 0.
    int failures = 0;
    for (const Summary& s : summaries)
        failures += s.failures;
    failures += static_cast<int>(campaignFailed.size());
    // Plain runs come first, so the one failure shown in detail is a campaign's only when no plain
    // run failed; the total follows it.
    std::vector<RunResult> all = results;
    all.insert(all.end(), campaignFailed.begin(), campaignFailed.end());
    if (failures > 0) {
        for (const RunResult& r : all)
            if (r.outcome == "error" || r.outcome == "crash") {
                std::fprintf(stderr, "simulate: level %d %s seed %llu: %s %s\n", r.level, r.bot.c_str(),
                             static_cast<unsigned long long>(r.seed), r.outcome.c_str(), r.error.c_str());
                break;
            }
        std::fprintf(stderr, "simulate: %d runs failed\n", failures);
    }
    return ok && failures == 0 ? 0 : 1;
}

}  // namespace sim
