/*
 * Runs the levelgen command in one of three modes: write one level's scene, check listed levels,
 * or pick new layouts for generated ones. Check and pick share a path: each level becomes a
 * Choice, PlayChoices expands it to one run per bot and seed, RunAll plays the whole batch, and
 * Judge turns the runs back into a verdict. Pick repeats this with the next attempt for the levels
 * that failed and gives those still failing a hand-made scene. The scene list is read once at the
 * start, changed in memory, and stored only when asked.
 */
#include "game/sim/LevelCheck.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/SceneSource.h"
#include "game/sim/Chart.h"
#include "game/sim/Pool.h"
#include "game/sim/Report.h"
#include "game/sim/Simulate.h"
#include "game/track/LevelGenerator.h"

namespace sim {
namespace {

// The bots each level is played with. Judge demands at least one run of each, so a name added here
// adds runs to every level and a condition to every verdict.
const std::vector<std::string> kBots = {"best", "human", "random"};

// The scene list's entries, read without building a world.
bool ReadEntries(const std::string& assets, nlohmann::json& doc, std::vector<std::string>& out,
                 std::string& why) {
    const std::string file = assets + "/scenes.json";
    std::ifstream in(file);
    if (!in) {
        why = "cannot read " + file;
        return false;
    }
    try {
        doc = nlohmann::json::parse(in);
        out.clear();
        // A missing "scenes" key or an entry that is not a string throws, and the catch below
        // turns it into a reason that names the file.
        for (const auto& e : doc.at("scenes"))
            out.push_back(e.get<std::string>());
    } catch (const std::exception& e) {
        why = file + ": " + e.what();
        return false;
    }
    // A level number is an index into this list and starts at 1, so entry 0 does not count as a
    // level and two entries are the least that will do.
    if (out.size() < 2) {
        why = file + ": the scene list holds no level";
        return false;
    }
    return true;
}

// stoi stops at the first character it cannot use, so the whole text must have been consumed: "12"
// passes, "12a" uses 2 of 3 characters and is refused. Empty or too large input throws and is
// refused as well.
bool ParseLevelNumber(const std::string& text, int& out) {
    try {
        std::size_t used = 0;
        out = std::stoi(text, &used);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

// One level with the entry tried for it. In pick mode each new attempt overwrites the whole
// record, so runs and verdict belong to the entry beside them.
struct Choice {
    int level = 0;
    std::string entry;  ///< the entry played
    std::vector<RunResult> runs;
    Verdict verdict;
};

// One plan per bot and seed, all on the given entry instead of the list's own: 3 seeds from base 1
// give seeds 1, 2 and 3 for each of the three bots, 9 plans. The bots share the seeds, so they
// meet the same worlds.
std::vector<RunPlan> PlansFor(int level, const std::string& entry, int seeds, std::uint64_t seedBase,
                              const std::string& assets) {
    std::vector<RunPlan> plans;
    for (const std::string& bot : kBots)
        for (int s = 0; s < seeds; ++s) {
            RunPlan p;
            p.level = level;
            p.bot = bot;
            p.seed = seedBase + static_cast<std::uint64_t>(s);
            p.assets = assets;
            p.scene = entry;
            plans.push_back(p);
        }
    return plans;
}

/// Plays every choice's entry; fills its runs and verdict (judged at `seeds` and, when fewer, at the
/// seeds the quick check plays, so that the quick check agrees with the full one).
void PlayChoices(std::vector<Choice>& choices, int seeds, std::uint64_t seedBase, int quickSeeds,
                 const std::string& assets, int jobs, bool quiet) {
    // All choices go into one batch, with owner[i] naming the choice that plan i came from.
    // Handing the results back relies on result i belonging to plan i.
    std::vector<RunPlan> plans;
    std::vector<std::size_t> owner;
    for (std::size_t i = 0; i < choices.size(); ++i)
        for (RunPlan& p : PlansFor(choices[i].level, choices[i].entry, seeds, seedBase, assets)) {
            plans.push_back(std::move(p));
            owner.push_back(i);
        }
    // Starts at -1 so that the first finished run prints a line; after that one appears when the
    // tenth changes. With 90 runs, run 1 gives 0 and prints, runs 2 to 8 stay silent, and run 9
    // gives 1.
    int lastTenth = -1;
    const std::vector<RunResult> results = RunAll(plans, jobs, [&](const RunResult&, int done, int total) {
        const int tenth = done * 10 / std::max(total, 1);
        if (!quiet && tenth != lastTenth) {
            std::fprintf(stderr, "levelgen: %d/%d runs\n", done, total);
            lastTenth = tenth;
        }
    });
    for (Choice& c : choices)
        c.runs.clear();
    for (std::size_t i = 0; i < results.size(); ++i)
        choices[owner[i]].runs.push_back(results[i]);
    for (Choice& c : choices) {
        // The quick verdict needs no new runs, since Judge skips seeds outside its window. It can
        // overturn a pass: at level 13, a human bot that wins 7 of 10 seeds but loses the first
        // three passes at 10 seeds and fails at 3. A quickSeeds of 0, or one not below seeds,
        // skips this step.
        c.verdict = Judge(c.level, c.runs, seeds, seedBase);
        if (c.verdict.pass && quickSeeds > 0 && quickSeeds < seeds) {
            Verdict quick = Judge(c.level, c.runs, quickSeeds, seedBase);
            if (!quick.pass)
                c.verdict = {false, "at " + std::to_string(quickSeeds) + " seeds: " + quick.why};
        }
    }
}

// Sums up one choice for the console. It counts every run it holds, timeouts and errors included,
// as runs not won, whereas Judge stops at the first of those.
std::string Line(const Choice& c) {
    std::map<std::string, std::pair<int, int>> wins;
    double bestSeconds = 0;
    int bestRuns = 0;
    for (const RunResult& r : c.runs) {
        auto& w = wins[r.bot];
        w.first += r.Won() ? 1 : 0;
        ++w.second;
        if (r.bot == "best") {
            bestSeconds += r.duration;
            ++bestRuns;
        }
    }
    // Indexing the map adds a missing bot with zero counts, so it prints as 0/0.
    auto frac = [&](const std::string& bot) {
        const auto& w = wins[bot];
        return std::to_string(w.first) + "/" + std::to_string(w.second);
    };
    const Band band = HumanBand(c.level);
    return fmt::format("level {:3} {:18} {}  best {} human {} (band {}-{}%) random {}  best run {:.0f} s{}{}",
                       c.level, c.entry, c.verdict.pass ? "pass" : "FAIL", frac("best"), frac("human"),
                       band.low, band.high, frac("random"), bestRuns ? bestSeconds / bestRuns : 0.0,
                       c.verdict.pass ? "" : ": ", c.verdict.why);
}

// Returns the process exit code: 2 for a request that cannot be met (level out of range, hand-made
// scene, bad entry), 1 when the file cannot be written, 0 otherwise.
int WriteScene(const std::vector<std::string>& entries, int level, int attempt, const std::string& out,
               bool planOnly) {
    const int last = static_cast<int>(entries.size()) - 1;
    if (level < 1 || level > last) {
        std::fprintf(stderr, "levelgen: level %d is not in the scene list (levels 1 to %d)\n", level, last);
        return 2;
    }
    const std::string& text = entries[static_cast<std::size_t>(level)];
    levelgen::Entry entry;
    std::string why;
    if (!engine::IsGeneratedSceneEntry(text)) {
        std::fprintf(stderr, "levelgen: level %d is the hand-made scene %s, not a generated one\n", level,
                     text.c_str());
        return 2;
    }
    if (!levelgen::ParseEntry(text, entry, why)) {
        std::fprintf(stderr, "levelgen: level %d: bad scene-list entry '%s': %s\n", level, text.c_str(),
                     why.c_str());
        return 2;
    }
    // A negative attempt means none was given, and the one in the scene list stands. Attempt 0 is
    // a real one, so it cannot serve as the marker.
    if (attempt >= 0)
        entry.attempt = attempt;
    const levelgen::Plan plan = levelgen::MakePlan(entry);
    if (planOnly) {
        // The plan holds spacing, length and cool-down in thousandths, hence the divisions by 1000
        // before printing.
        std::printf(
            "%s: %d gate groups %.1f apart, %.0f long, about %d s; best crowd %d; boss health %d, "
            "blow %d every %.2f s\n%s\n",
            levelgen::EntryText(entry).c_str(),
            static_cast<int>(std::count_if(
                plan.stretches.begin(), plan.stretches.end(),
                [](const levelgen::Stretch& s) { return s.kind == levelgen::Stretch::Kind::Gates; })),
            plan.gateSpacing / 1000.0, plan.length / 1000.0, plan.estimatedSeconds, plan.bestCrowd,
            plan.bossHealth, plan.bossTakeCount, plan.bossCoolDown / 1000.0,
            levelgen::Describe(plan).c_str());
        return 0;
    }
    const std::string scene = levelgen::BuildScene(plan).dump(1) + "\n";
    // With no file named, or "-", the scene itself goes to standard output, so no status line is
    // printed there; the errors above use stderr for the same reason.
    if (out.empty() || out == "-") {
        std::fwrite(scene.data(), 1, scene.size(), stdout);
        return 0;
    }
    if (!engine::WriteFileAtomically(out, scene)) {
        std::fprintf(stderr, "levelgen: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("levelgen: wrote level %d (%s) to %s\n", level, levelgen::EntryText(entry).c_str(),
                out.c_str());
    return 0;
}

}  // namespace

// Whole-number arithmetic on the clamped level. For level 100, t is 87: 40 * 87 / 187 gives 18 and
// 30 * 87 / 187 gives 13, so the band is 52 to 87. Levels below 13 get the band of level 13, and
// those above 200 that of level 200.
Band HumanBand(int level) {
    const int t = std::clamp(level - 13, 0, 187);
    return {70 - 40 * t / 187, 100 - 30 * t / 187};
}

// Applies the rules in a fixed order and returns at the first one broken, so `why` names one
// reason even when several hold. Broken runs come first because the rates below mean nothing if
// some runs did not finish.
Verdict Judge(int level, const std::vector<RunResult>& runs, int seeds, std::uint64_t seedBase) {
    std::map<std::string, std::pair<int, int>> wins;  // wins, runs
    double bestSeconds = 0;
    for (const RunResult& r : runs) {
        // The window is half open: base 1 and 3 seeds take in 1, 2 and 3. This lets one set of
        // runs be judged at two seed counts.
        if (r.seed < seedBase || r.seed >= seedBase + static_cast<std::uint64_t>(seeds))
            continue;
        if (r.outcome != "win" && r.outcome != "loss")
            return {false, r.bot + " seed " + std::to_string(r.seed) + ": " + r.outcome +
                               (r.error.empty() ? "" : " (" + r.error + ")")};
        if (r.fellThrough > 0)
            return {false, r.bot + " seed " + std::to_string(r.seed) + ": " + std::to_string(r.fellThrough) +
                               " units fell through the world"};
        auto& w = wins[r.bot];
        w.first += r.Won() ? 1 : 0;
        ++w.second;
        if (r.bot == "best")
            bestSeconds += r.duration;
    }
    // Must come before the averages: it guarantees that bn is not zero when the best bot's time is
    // divided by it.
    for (const std::string& bot : kBots)
        if (wins[bot].second == 0)
            return {false, "no " + bot + " run"};
    const auto [bw, bn] = wins["best"];
    if (bw < bn)
        return {false, "the best bot lost " + std::to_string(bn - bw) + " of " + std::to_string(bn)};
    // Averaged over the best bot's runs, so one slow run can be made up by a quick one. Exactly 60
    // and exactly 100 s pass.
    const double seconds = bestSeconds / bn;
    if (seconds < 60 || seconds > 100)
        return {false, fmt::format("the best bot's run takes {:.0f} s (60 to 100 s)", seconds)};
    // Both sides of the test are multiplied out to stay in whole numbers. With 3 runs and a band
    // from 70%, the lower limit is 210: one win gives (1 + 1) * 100 = 200 and fails, two give 300
    // and pass.
    const auto [hw, hn] = wins["human"];
    const Band band = HumanBand(level);
    // Give or take one run: a few seeds cannot pin a rate down closer.
    if ((hw + 1) * 100 < band.low * hn || (hw - 1) * 100 > band.high * hn)
        return {false,
                fmt::format("the human-like bot won {} of {} (band {}-{}%)", hw, hn, band.low, band.high)};
    // Winning exactly half is still accepted: 1 of 2 passes, 2 of 3 does not.
    const auto [rw, rn] = wins["random"];
    if (rw * 2 > rn)
        return {false, fmt::format("the random bot won {} of {}", rw, rn)};
    return {};
}

// Exit codes: 2 for a bad request or scene list, 1 when a checked level fails, a file cannot be
// written or a pick finds no fallback, and 0 otherwise. Command-line errors and --help return what
// CLI11 gives.
int LevelgenMain(int argc, char** argv, const std::string& defaultAssets) {
    CLI::App app{"Generated levels: writes one's scene, checks them with the bots, picks layouts that pass.",
                 "swarmline levelgen"};
    std::string levelText, out, check, pick, markdown, csv, chart;
    std::string assets = defaultAssets;
    int attempt = -1, seeds = 3, quickSeeds = 3, retries = 8;
    std::uint64_t seedBase = 1;
    bool planOnly = false, write = false, quiet = false;
    // hardware_concurrency may return 0 when the count is unknown, so at least one job is used.
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    app.add_option("level", levelText, "Level number (scene index) whose scene to write");
    app.add_option("-o,--out", out, "File to write the scene to (default: standard output)");
    app.add_option("--attempt", attempt, "Another attempt of the level's generator than the scene list's")
        ->check(CLI::Range(0, levelgen::kMaxAttempt));
    app.add_flag("--plan", planOnly, "Print the level's layout in short tokens instead of its scene");
    app.add_option("--check", check,
                   "Play these levels of the scene list with the bots and judge them: 13-40, all");
    app.add_option(
        "--pick", pick,
        "For these generated levels, try attempts until one passes (else fall back to a hand-made level)");
    app.add_flag("--write", write, "With --pick: store the picked entries in the scene list");
    app.add_option("--seeds", seeds, "Seeds a level and bot")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    app.add_option("--quick-seeds", quickSeeds,
                   "With --pick: the layout must also pass on this many seeds (CI's)")
        ->check(CLI::Range(0, 1000))
        ->capture_default_str();
    app.add_option("--seed-base", seedBase, "First seed")->capture_default_str();
    app.add_option("--retries", retries, "With --pick: attempts tried a level")
        ->check(CLI::Range(1, levelgen::kMaxAttempt + 1))
        ->capture_default_str();
    app.add_option("-j,--jobs", jobs, "Runs played at the same time")->check(CLI::Range(1, 4096));
    app.add_option("--assets", assets, "Asset folder")->check(CLI::ExistingDirectory);
    app.add_option("--markdown", markdown, "With --check: the simulator's table as Markdown");
    app.add_option("--csv", csv, "With --check: the table as CSV");
    app.add_option("--chart", chart, "With --check: the difficulty curve as a PNG");
    app.add_flag("-q,--quiet", quiet, "No progress lines");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }

    nlohmann::json doc;
    std::vector<std::string> entries;
    std::string why;
    if (!ReadEntries(assets, doc, entries, why)) {
        std::fprintf(stderr, "levelgen: %s\n", why.c_str());
        return 2;
    }
    const int last = static_cast<int>(entries.size()) - 1;
    // Each mode is recognised by its text being present; none, or more than one, is refused before
    // anything is played.
    const int modes = (levelText.empty() ? 0 : 1) + (check.empty() ? 0 : 1) + (pick.empty() ? 0 : 1);
    if (modes != 1) {
        std::fprintf(stderr, "levelgen: give one of a level number, --check LEVELS or --pick LEVELS\n");
        return 2;
    }
    if (!levelText.empty()) {
        int level = 0;
        if (!ParseLevelNumber(levelText, level)) {
            std::fprintf(stderr, "levelgen: not a level number: %s\n", levelText.c_str());
            return 2;
        }
        return WriteScene(entries, level, attempt, out, planOnly);
    }

    std::vector<int> levels;
    if (!ParseLevels(check.empty() ? pick : check, last, levels, why)) {
        std::fprintf(stderr, "levelgen: %s\n", why.c_str());
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<Choice> choices;
    for (int level : levels) {
        const std::string& e = entries[static_cast<std::size_t>(level)];
        levelgen::Entry parsed;
        // Every chosen entry is parsed before the first run, so a typing error in the list stops
        // the command at once and not after minutes of play.
        if (engine::IsGeneratedSceneEntry(e) && !levelgen::ParseEntry(e, parsed, why)) {
            std::fprintf(stderr, "levelgen: level %d: bad scene-list entry '%s': %s\n", level, e.c_str(),
                         why.c_str());
            return 2;
        }
        if (!pick.empty() && !engine::IsGeneratedSceneEntry(e))
            continue;  // a hand-made level (or an earlier fallback) is not picked again
        // A check plays the entry as listed. A pick starts again from attempt 0, whatever attempt
        // the list holds now, so repeating it with the same settings tries the same layouts.
        choices.push_back({level, pick.empty() ? e : levelgen::EntryText({level, 0}), {}, {}});
    }
    int failed = 0;
    if (!check.empty()) {
        // The 0 turns the quick verdict off: a check judges at the given seeds alone.
        PlayChoices(choices, seeds, seedBase, 0, assets, jobs, quiet);
        std::vector<RunResult> all;
        for (const Choice& c : choices) {
            std::printf("%s\n", Line(c).c_str());
            failed += c.verdict.pass ? 0 : 1;
            all.insert(all.end(), c.runs.begin(), c.runs.end());
        }
        const std::vector<Summary> summaries = Summarise(all, kBots);
        bool ok = true;
        // The write stands to the left of `&& ok`, so one failed file does not keep the others
        // from being written.
        if (!markdown.empty())
            ok = engine::WriteFileAtomically(markdown, FormatTable(summaries, true)) && ok;
        if (!csv.empty())
            ok = engine::WriteFileAtomically(csv, FormatCsv(summaries)) && ok;
        if (!chart.empty())
            ok = WriteChart(chart, summaries, kBots) && ok;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("levelgen: %zu levels checked, %d failed, %zu runs in %.1f s with %d jobs\n",
                    choices.size(), failed, all.size(), seconds, jobs);
        if (!ok) {
            std::fprintf(stderr, "levelgen: cannot write an output file\n");
            return 1;
        }
        return failed == 0 ? 0 : 1;
    }

    // Pick: attempt 0 for every level, then the next attempt for those that failed, and so on; each
    // round is one batch so that all cores stay busy.
    std::vector<Choice*> open;
    // `open` points into `choices`, which must not grow or be reordered from here on.
    for (Choice& c : choices)
        open.push_back(&c);
    // Starts at index 2, so level 1's scene is not offered as a fallback. The names are copied, so
    // changing `entries` later leaves them intact.
    std::vector<std::string> handMade;
    for (int i = 2; i <= last; ++i)
        if (!engine::IsGeneratedSceneEntry(entries[static_cast<std::size_t>(i)]))
            handMade.push_back(entries[static_cast<std::size_t>(i)]);
    // Tries attempts 0 to retries - 1. The option's upper limit of kMaxAttempt + 1 keeps the last
    // one at kMaxAttempt or below.
    for (int a = 0; a < retries && !open.empty(); ++a) {
        std::vector<Choice> round;
        for (Choice* c : open)
            round.push_back({c->level, levelgen::EntryText({c->level, a}), {}, {}});
        PlayChoices(round, seeds, seedBase, quickSeeds, assets, jobs, quiet);
        // round[i] was built from open[i], so equal indices mean the same level. Each result is
        // copied back even when it failed, which leaves the last attempt's reason for the warning
        // below.
        std::vector<Choice*> still;
        for (std::size_t i = 0; i < round.size(); ++i) {
            *open[i] = round[i];
            if (!round[i].verdict.pass)
                still.push_back(open[i]);
            // Quiet mode hides the failed attempts but still prints the layouts that passed.
            if (!quiet || round[i].verdict.pass)
                std::printf("%s\n", Line(round[i]).c_str());
        }
        open = std::move(still);
    }
    for (Choice* c : open) {
        ++failed;
        // Returns before the scene list is stored, so the file keeps its old entries for all
        // levels, including those that did pass.
        if (handMade.empty()) {
            std::fprintf(stderr,
                         "levelgen: level %d: no layout passed and no hand-made level to fall back to\n",
                         c->level);
            return 1;
        }
        // The level number chooses the scene, so the same list gives the same fallback each time
        // and neighbouring levels get different entries: with 4 scenes, level 23 takes index 3 and
        // level 24 index 0.
        const std::string fallback = handMade[static_cast<std::size_t>(c->level) % handMade.size()];
        engine::Log::Warningf(
            "levelgen: level {}: no layout passed after {} attempts ({}); it falls back to {}", c->level,
            retries, c->verdict.why, fallback);
        c->entry = fallback;
    }
    for (const Choice& c : choices)
        entries[static_cast<std::size_t>(c.level)] = c.entry;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("levelgen: %zu levels picked, %d fell back to a hand-made level, in %.1f s\n", choices.size(),
                failed, seconds);
    if (write) {
        // Replaces just this key in the document read at the start, so other keys of the file are
        // kept.
        doc["scenes"] = entries;
        if (!engine::WriteFileAtomically(assets + "/scenes.json", doc.dump(2) + "\n")) {
            std::fprintf(stderr, "levelgen: cannot write %s/scenes.json\n", assets.c_str());
            return 1;
        }
        std::printf("levelgen: wrote %s/scenes.json\n", assets.c_str());
    }
    // A level that fell back is not an error here: the summary line counts it, and the list still
    // has a playable entry for it.
    return 0;
}

}  // namespace sim
