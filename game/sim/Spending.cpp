/*
 * Simulates players who carry money and upgrades from level to level, and formats how the prices
 * play out. PlayCampaigns runs one level for all seeds at once, then pays each campaign, notes
 * what it could afford and lets GreedyChoice buy at most one upgrade before the next level is
 * planned. FormatEconomy turns those campaigns, beside plain runs of the same bot, into two tables
 * and a closing sentence. Price is the common rule for which upgrade steps exist, and a recorded
 * level of 0 means that a step was never reached.
 */
#include "game/sim/Spending.h"

#include <fmt/format.h>
#include <algorithm>
#include <map>

#include "game/sim/Report.h"

namespace sim {
namespace {

// The price of going from the held level to the next, or -1 when there is no next step. Both
// maxLevel and the price list limit it: with maxLevel 5 and three prices, levels 0 to 2 have a
// price and level 3 gives -1.
int Price(const Economy& e, int kind, int level) {
    const UpgradeDef& u = e.upgrades[static_cast<std::size_t>(kind)];
    const int top = std::min<int>(u.maxLevel, static_cast<int>(u.prices.size()));
    return level < top ? u.prices[static_cast<std::size_t>(level)] : -1;
}

// Takes its own copy of the values, since it drops the zeros that mark campaigns which never got
// there. The median is over the rest: of 10 campaigns, 5 that reached the step give a number and 4
// give "-".
std::string MedianOrDash(std::vector<int> values, std::size_t of) {
    // A step reached by fewer than half the campaigns has no median within the levels played.
    std::erase(values, 0);
    if (values.size() * 2 < of || values.empty())
        return "-";
    return std::to_string(Percentile(values, 0.5));
}

}  // namespace

bool IsSpendPolicy(const std::string& name) {
    return name == "none" || name == "greedy";
}

// Picks the cheapest next step the money covers, or -1 if there is none. On equal prices the lower
// kind wins, because only a strictly smaller price replaces the best: with 100 to spend and prices
// 120, 80 and 80, the answer is 1.
int GreedyChoice(const Economy& economy, int money, const std::array<int, 3>& held) {
    int best = -1, bestPrice = 0;
    for (int k = 0; k < UpgradeKindCount; ++k) {
        const int p = Price(economy, k, held[static_cast<std::size_t>(k)]);
        if (p >= 0 && p <= money && (best < 0 || p < bestPrice))
            best = k, bestPrice = p;
    }
    return best;
}

// Levels are played in the order given, and that order is part of the result, because each run
// starts with what the earlier ones earned and bought. Only the seeds within one level run side by
// side.
std::vector<Campaign> PlayCampaigns(const Economy& economy, const std::vector<int>& levels,
                                    const RunPlan& base, int seeds, std::uint64_t seedBase, int jobs,
                                    const Progress& progress) {
    std::vector<Campaign> campaigns(static_cast<std::size_t>(seeds));
    for (int s = 0; s < seeds; ++s) {
        Campaign& c = campaigns[static_cast<std::size_t>(s)];
        // A campaign keeps one seed for all its levels: seedBase 100 with three seeds gives 100,
        // 101 and 102.
        c.seed = seedBase + static_cast<std::uint64_t>(s);
        for (int k = 0; k < UpgradeKindCount; ++k) {
            const UpgradeDef& u = economy.upgrades[static_cast<std::size_t>(k)];
            // One slot for each level up to maxLevel. Price refuses levels from maxLevel on, so
            // any level it prices has a slot here.
            c.afforded[static_cast<std::size_t>(k)].assign(static_cast<std::size_t>(u.maxLevel), 0);
            c.bought[static_cast<std::size_t>(k)].assign(static_cast<std::size_t>(u.maxLevel), 0);
        }
    }
    // The purse and the upgrades held, one entry per campaign under the same index as campaigns;
    // they carry the state from one level to the next.
    std::vector<std::array<int, 3>> held(campaigns.size());
    std::vector<int> money(campaigns.size(), 0);
    int done = 0;
    const int total = static_cast<int>(levels.size()) * seeds;
    for (int level : levels) {
        std::vector<RunPlan> plans;
        for (std::size_t s = 0; s < campaigns.size(); ++s) {
            RunPlan p = base;
            p.level = level;
            p.seed = campaigns[s].seed;
            p.upgrades = held[s];
            p.money = money[s];
            plans.push_back(p);
        }
        // results[s] is read below as the run of campaign s, so the results have to come back in
        // the order of plans, whichever run ends first.
        const std::vector<RunResult> results = RunAll(plans, jobs, [&](const RunResult& r, int, int) {
            if (progress)
                progress(r, ++done, total);
        });
        for (std::size_t s = 0; s < campaigns.size(); ++s) {
            Campaign& c = campaigns[s];
            CampaignStep step;
            step.level = level;
            step.run = results[s];
            // Stored before the purchase, so held tells what the run was played with, while
            // moneyAfter is what remains once the purchase is paid.
            step.held = held[s];
            // A negative amount counts as nothing earned, so a run cannot shrink the purse.
            money[s] += std::max(0, results[s].money);
            // Affordability is noted before anything is bought, for each kind against the whole
            // purse. With 150 in hand and prices of 100 and 120, both steps are marked as afforded
            // although only the first is bought, leaving 50. The check for 0 keeps the earliest
            // level.
            for (int k = 0; k < UpgradeKindCount; ++k) {
                const auto ku = static_cast<std::size_t>(k);
                const int l = held[s][ku];
                const int p = Price(economy, k, l);
                if (p >= 0 && p <= money[s] && c.afforded[ku][static_cast<std::size_t>(l)] == 0)
                    c.afforded[ku][static_cast<std::size_t>(l)] = level;
            }
            // One purchase at most after each level, even if the purse would cover more; the rest
            // is saved for later levels.
            const int k = GreedyChoice(economy, money[s], held[s]);
            if (k >= 0) {
                const auto ku = static_cast<std::size_t>(k);
                money[s] -= Price(economy, k, held[s][ku]);
                // The slot is the level held before the increment below, the same index under
                // which the step's price and its afforded entry are found.
                c.bought[ku][static_cast<std::size_t>(held[s][ku])] = level;
                ++held[s][ku];
            }
            step.bought = k;
            step.moneyAfter = money[s];
            c.steps.push_back(step);
        }
    }
    return campaigns;
}

std::string FormatEconomy(const Economy& economy, const std::vector<Campaign>& campaigns,
                          const std::vector<RunResult>& plain, const std::string& bot, bool markdown) {
    std::string out;
    // Appends one aligned table to out, as plain text or markdown. Each row needs at least as many
    // cells as the head, since the widths are taken column by column over the head's length.
    auto table = [&](const std::vector<std::string>& head,
                     const std::vector<std::vector<std::string>>& rows) {
        std::vector<std::size_t> width(head.size());
        for (std::size_t i = 0; i < head.size(); ++i) {
            // The minimum of 3 leaves room for the markdown rule, where a column of width 3
            // becomes ":--" or "--:".
            width[i] = std::max<std::size_t>(head[i].size(), 3);
            for (const auto& r : rows)
                width[i] = std::max(width[i], r[i].size());
        }
        auto line = [&](const std::vector<std::string>& cells) {
            std::string l = markdown ? "|" : "";
            for (std::size_t i = 0; i < cells.size(); ++i) {
                l += markdown ? " " : (i ? "  " : "");
                // The first column is aligned left and the others right; the colons in the
                // markdown rule say the same.
                l += i == 0 ? fmt::format("{:<{}}", cells[i], width[i])
                            : fmt::format("{:>{}}", cells[i], width[i]);
                l += markdown ? " |" : "";
            }
            out += l + "\n";
        };
        line(head);
        if (markdown) {
            std::string l = "|";
            for (std::size_t i = 0; i < head.size(); ++i)
                l += i == 0 ? " :" + std::string(width[i] - 1, '-') + " |"
                            : " " + std::string(width[i] - 1, '-') + ": |";
            out += l + "\n";
        }
        for (const auto& r : rows)
            line(r);
    };
    const std::size_t n = campaigns.size();

    // The upgrade steps, one row per level and three columns per kind: the price, and the level
    // number after which it was first affordable and after which it was bought (medians over the
    // campaigns; "-" where fewer than half got there).
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> head = {"upgrade level"};
    int top = 0;
    for (int k = 0; k < UpgradeKindCount; ++k) {
        const char* name = UpgradeKindName(static_cast<UpgradeKind>(k));
        head.push_back(fmt::format("{} price", name));
        head.push_back("afforded");
        head.push_back("bought");
        const UpgradeDef& u = economy.upgrades[static_cast<std::size_t>(k)];
        // The table is as long as the kind with the most priced steps.
        top = std::max(top, std::min<int>(u.maxLevel, static_cast<int>(u.prices.size())));
    }
    for (int l = 0; l < top; ++l) {
        std::vector<std::string> row = {std::to_string(l + 1)};
        for (int k = 0; k < UpgradeKindCount; ++k) {
            const auto ku = static_cast<std::size_t>(k);
            const int price = Price(economy, k, l);
            if (price < 0) {
                // A kind with fewer steps than the longest one gets three empty cells, which keeps
                // the later kinds under their own headings.
                row.insert(row.end(), {"", "", ""});
                continue;
            }
            std::vector<int> afforded, bought;
            for (const Campaign& c : campaigns) {
                afforded.push_back(c.afforded[ku][static_cast<std::size_t>(l)]);
                bought.push_back(c.bought[ku][static_cast<std::size_t>(l)]);
            }
            row.push_back(std::to_string(price));
            row.push_back(MedianOrDash(afforded, n));
            row.push_back(MedianOrDash(bought, n));
        }
        rows.push_back(row);
    }
    out += markdown ? "" : "\n";
    table(head, rows);

    // Per level: the same bot without upgrades and with what it had bought.
    std::map<int, std::vector<const RunResult*>> byLevel;
    // Only runs of the bot being reported are compared. The map holds pointers into plain, which
    // outlives it.
    for (const RunResult& r : plain)
        if (r.bot == bot)
            byLevel[r.level].push_back(&r);
    rows.clear();
    int levelsWithPurchase = 0, steps = 0;
    // The first campaign's steps supply the level numbers for all: every campaign was played
    // through the same list, so steps[i] is the same level in each. Testing n first keeps front()
    // from being called on an empty vector.
    for (std::size_t i = 0; n > 0 && i < campaigns.front().steps.size(); ++i) {
        const int level = campaigns.front().steps[i].level;
        int winsNone = 0, runsNone = 0, wins = 0, purchases = 0;
        std::vector<int> bossNone, boss, start, moneyHeld;
        std::array<std::vector<int>, 3> held;
        // Indexing the map adds an empty list for a level without plain runs; runsNone then stays
        // 0 and the win rate shows "-" instead of dividing by zero.
        for (const RunResult* r : byLevel[level]) {
            ++runsNone;
            winsNone += r->Won() ? 1 : 0;
            bossNone.push_back(r->crowdAtBoss);
        }
        for (const Campaign& c : campaigns) {
            const CampaignStep& s = c.steps[i];
            wins += s.run.Won() ? 1 : 0;
            boss.push_back(s.run.crowdAtBoss);
            start.push_back(s.run.crowdStart);
            purchases += s.bought >= 0 ? 1 : 0;
            moneyHeld.push_back(s.moneyAfter);
            for (std::size_t k = 0; k < 3; ++k)
                held[k].push_back(s.held[k]);
        }
        // A level counts once at least half the campaigns bought something after it: 5 of 10 is
        // enough, 4 is not.
        levelsWithPurchase += purchases * 2 >= static_cast<int>(n) ? 1 : 0;
        ++steps;
        rows.push_back({std::to_string(level),
                        runsNone ? fmt::format("{:.0f}", 100.0 * winsNone / runsNone) : "-",
                        fmt::format("{:.0f}", 100.0 * wins / static_cast<double>(n)),
                        std::to_string(Percentile(bossNone, 0.5)), std::to_string(Percentile(boss, 0.5)),
                        std::to_string(Percentile(start, 0.5)),
                        fmt::format("{}/{}/{}", Percentile(held[0], 0.5), Percentile(held[1], 0.5),
                                    Percentile(held[2], 0.5)),
                        fmt::format("{}/{}", purchases, n), std::to_string(Percentile(moneyHeld, 0.5))});
    }
    out += "\n";
    table({"level", "win % none", "win % greedy", "boss med none", "boss med greedy", "start crowd",
           "held s/i/p", "bought after", "money left"},
          rows);
    // The closing rates pool single runs instead of averaging the rows. The plain side takes in
    // all of this bot's runs in plain, even on levels the campaigns did not play.
    int winsNone = 0, runsNone = 0, wins = 0, runs = 0;
    for (const auto& [level, list] : byLevel)
        for (const RunResult* r : list)
            ++runsNone, winsNone += r->Won() ? 1 : 0;
    for (const Campaign& c : campaigns)
        for (const CampaignStep& s : c.steps)
            ++runs, wins += s.run.Won() ? 1 : 0;
    out += fmt::format(
        "\n{} bot, {} campaigns: win rate {:.0f}% with no upgrades, {:.0f}% with the upgrades bought; "
        "a purchase after {} of {} levels in most campaigns\n",
        bot, n, runsNone ? 100.0 * winsNone / runsNone : 0.0, runs ? 100.0 * wins / runs : 0.0,
        levelsWithPurchase, steps);
    return out;
}

}  // namespace sim
