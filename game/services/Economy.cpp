/*
 * Turns the shop's JSON into an Economy the game can use without checking it again. Load opens and
 * parses the file, FromJson walks the parsed data, and the helper Reader checks single values,
 * adding a line to a shared problem list for the bad values it reports. Load logs that list once
 * the walk is over, so FromJson itself logs nothing. Fallback supplies the complete result when
 * there is no usable top-level object, and its plain skin when no skin survives.
 */
#include "game/services/Economy.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/Log.h"

namespace {

constexpr int kMaxUpgradeLevel = 100;
constexpr double kMaxPrice = 1e9;  // far below the 32-bit money's top, so that sums stay in range

// Holds references only, so it must not outlive the source text and problem list handed to
// FromJson.
struct Reader {
    const std::string& source;
    std::vector<std::string>& problems;

    void Problem(const std::string& where, const std::string& why) {
        problems.push_back(source + ": " + where + ": " + why);
    }

    // A whole number at least `min`; a missing one is `fallback` without a problem.
    int Int(const nlohmann::json& obj, const char* key, const std::string& where, int fallback, int min,
            int max) {
        if (!obj.is_object() || !obj.contains(key))
            return fallback;
        // On a const json, operator[] with a missing key is undefined behaviour, so the contains
        // test above has to come first.
        const nlohmann::json& v = obj[key];
        if (!v.is_number()) {
            Problem(where + "." + key, "not a number; using " + std::to_string(fallback));
            return fallback;
        }
        // Compared as a double before narrowing, so a huge number in the file cannot overflow the
        // int.
        const double d = v.get<double>();
        if (!std::isfinite(d) || d < min || d > max) {
            // An out-of-range number moves to the nearer bound rather than to the fallback: a
            // maxLevel of 250 becomes 100, and -3 becomes 0.
            const int sane = !std::isfinite(d) ? fallback : d < min ? min : max;
            Problem(where + "." + key,
                    fmt::format("{} is outside {}..{}; using {}", v.dump(), min, max, sane));
            return sane;
        }
        // Fractions are accepted and rounded, halves away from zero (2.5 gives 3). As min and max
        // are whole, rounding cannot leave the range.
        return static_cast<int>(std::lround(d));
    }

    double Number(const nlohmann::json& obj, const char* key, const std::string& where, double fallback,
                  double min, double max) {
        if (!obj.is_object() || !obj.contains(key))
            return fallback;
        const nlohmann::json& v = obj[key];
        // NaN stands for any value that is not a number, so one test below catches wrong types and
        // bad ranges alike. It must be sorted out before std::clamp, which would pass NaN through.
        const double d = v.is_number() ? v.get<double>() : std::nan("");
        if (!std::isfinite(d) || d < min || d > max) {
            const double sane = !std::isfinite(d) ? fallback : std::clamp(d, min, max);
            Problem(where + "." + key,
                    fmt::format("{} is not a number in {}..{}; using {}", v.dump(), min, max, sane));
            return sane;
        }
        return d;
    }

    // A price: a negative one (or one past the top) is a data error; the item keeps the last good
    // price before it, so that it is never given away by a typing slip.
    int Price(const nlohmann::json& v, const std::string& where, int previous) {
        const double d = v.is_number() ? v.get<double>() : std::nan("");
        if (!std::isfinite(d) || d < 0 || d > kMaxPrice) {
            Problem(where, fmt::format("price {} is not a whole number in 0..{}; using {}", v.dump(),
                                       static_cast<long long>(kMaxPrice), previous));
            return previous;
        }
        return static_cast<int>(std::lround(d));
    }

    glm::vec4 Colour(const nlohmann::json& obj, const char* key, const std::string& where,
                     glm::vec4 fallback) {
        if (!obj.contains(key))
            return fallback;
        const nlohmann::json& v = obj[key];
        bool ok = v.is_array() && (v.size() == 3 || v.size() == 4);
        // Starts at 1 in all four channels, so a three-number colour is opaque.
        glm::vec4 c(1.0f);
        for (std::size_t i = 0; ok && i < v.size(); ++i) {
            // The first bad component ends the loop, and the whole colour is then replaced; good
            // and default channels are never mixed.
            ok = v[i].is_number() && v[i].get<double>() >= 0 && v[i].get<double>() <= 1;
            if (ok)
                c[static_cast<int>(i)] = v[i].get<float>();
        }
        if (!ok) {
            Problem(where + "." + key, v.dump() + " is not 3 or 4 numbers in 0..1 (RGBA); using the default");
            return fallback;
        }
        return c;
    }
};

// Reads either an explicit "prices" list or a "price" formula; the list wins when both are
// present. On every return prices.size() equals maxLevel, which is what lets prices[l] be read for
// any level below the top.
UpgradeDef ReadUpgrade(Reader& r, const nlohmann::json& u, const std::string& where) {
    UpgradeDef def;
    if (!u.is_object()) {
        r.Problem(where, "missing or not an object; the upgrade cannot be bought");
        return def;
    }
    def.perLevel = r.Number(u, "perLevel", where, 0.0, 0.0, 1000.0);
    const bool listed = u.contains("prices");
    // A list without maxLevel offers one level per price. A formula has no length of its own, so
    // without maxLevel it offers none.
    const int defaultMax = listed && u["prices"].is_array() ? static_cast<int>(u["prices"].size()) : 0;
    def.maxLevel = r.Int(u, "maxLevel", where, defaultMax, 0, kMaxUpgradeLevel);
    if (listed) {
        const nlohmann::json& list = u["prices"];
        if (!list.is_array()) {
            r.Problem(where + ".prices", "not a list; the upgrade cannot be bought");
            def.maxLevel = 0;
            return def;
        }
        int previous = 0;
        // A bad entry repeats the price before it: 100, -5, 300 reads as 100, 100, 300. Entries
        // past maxLevel are neither checked nor kept.
        for (std::size_t i = 0; i < list.size() && static_cast<int>(i) < def.maxLevel; ++i)
            def.prices.push_back(previous =
                                     r.Price(list[i], fmt::format("{}.prices[{}]", where, i), previous));
        // Too few prices lower the top: three prices with a maxLevel of 5 leave three levels.
        if (static_cast<int>(def.prices.size()) < def.maxLevel) {
            r.Problem(where + ".prices", fmt::format("{} prices for {} levels; the top is level {}",
                                                     def.prices.size(), def.maxLevel, def.prices.size()));
            def.maxLevel = static_cast<int>(def.prices.size());
        }
        return def;
    }
    const nlohmann::json price = u.value("price", nlohmann::json::object());
    if (!price.is_object()) {
        r.Problem(where + ".price", "not an object; the upgrade cannot be bought");
        def.maxLevel = 0;
        return def;
    }
    const int base = r.Price(price.value("base", nlohmann::json(0)), where + ".price.base", 0);
    const double growth = r.Number(price, "growth", where + ".price", 1.0, 1.0, 10.0);
    const int roundTo = r.Int(price, "roundTo", where + ".price", 1, 1, 1000000);
    // Each price grows from the base, not from the rounded price before it, so rounding errors do
    // not add up. Base 100, growth 1.5 and roundTo 10 give 100, 150, 230 (from 225) and 340 (from
    // 337.5).
    for (int l = 0; l < def.maxLevel; ++l) {
        const double raw = std::min(kMaxPrice, base * std::pow(growth, l));
        const double rounded = std::round(raw / roundTo) * roundTo;
        // Capped again because rounding can climb past the top: 1e9 rounded to a multiple of 7 is
        // 1000000001.
        def.prices.push_back(static_cast<int>(std::min(kMaxPrice, std::max(rounded, 0.0))));
    }
    return def;
}

}  // namespace

// FromJson uses these names as keys under "upgrades", so changing one changes which entry of the
// data file is read.
const char* UpgradeKindName(UpgradeKind kind) {
    switch (kind) {
        case UpgradeKind::StartCrowd:
            return "startCrowd";
        case UpgradeKind::Income:
            return "income";
        case UpgradeKind::Power:
            return "power";
    }
    return "?";
}

// Ids match exactly, including case. The pointer leads into `skins` and is invalid once that
// vector is changed or the Economy is gone.
const SkinDef* Economy::FindSkin(const std::string& id) const {
    for (const SkinDef& s : skins)
        if (s.id == id)
            return &s;
    return nullptr;
}

Economy Economy::Fallback() {
    Economy e;
    SkinDef plain;
    plain.id = "classic";
    plain.name = "Classic";
    e.skins.push_back(plain);
    return e;
}

Economy Economy::FromJson(const nlohmann::json& data, const std::string& source,
                          std::vector<std::string>& problems) {
    Reader r{source, problems};
    Economy e;
    // The value() calls below throw on anything but an object, so this test must stay ahead of
    // them.
    if (!data.is_object()) {
        r.Problem("(top)", "not a JSON object; the shop has nothing to sell");
        return Fallback();
    }
    const nlohmann::json upgrades = data.value("upgrades", nlohmann::json::object());
    // The loop index is both the enum value and the array slot, so the kinds must stay numbered
    // from 0 without gaps.
    for (int k = 0; k < UpgradeKindCount; ++k) {
        const char* name = UpgradeKindName(static_cast<UpgradeKind>(k));
        // A missing entry becomes null, which ReadUpgrade reports and turns into an upgrade with
        // no levels.
        const nlohmann::json u =
            upgrades.is_object() && upgrades.contains(name) ? upgrades[name] : nlohmann::json();
        e.upgrades[static_cast<std::size_t>(k)] = ReadUpgrade(r, u, std::string("upgrades.") + name);
    }

    if (data.contains("daily")) {
        const nlohmann::json& daily = data["daily"];
        if (!daily.is_array()) {
            r.Problem("daily", "not a list of rewards; no daily reward");
        } else {
            int previous = 0;
            // A bad reward repeats the previous one instead of being dropped, so later rewards
            // stay on their own days: 50, -1, 200 reads as 50, 50, 200.
            for (std::size_t i = 0; i < daily.size(); ++i)
                e.dailyRewards.push_back(previous = r.Price(daily[i], fmt::format("daily[{}]", i), previous));
        }
    }

    // If "away" is absent or not an object, the three reads below give their defaults (0, 8 and 3)
    // without reporting a problem.
    const nlohmann::json away = data.value("away", nlohmann::json::object());
    e.awayPerHour = r.Int(away, "perHour", "away", 0, 0, 1000000);
    e.awayCapHours = r.Number(away, "capHours", "away", 8.0, 0.0, 24.0 * 7);
    e.awayMinMinutes = r.Number(away, "minMinutes", "away", 3.0, 0.0, 24.0 * 60);

    std::set<std::string> seen;
    const nlohmann::json skins = data.value("skins", nlohmann::json::array());
    if (!skins.is_array())
        r.Problem("skins", "not a list");
    // The is_array test guards the indexing: an object also has a size, but indexing it by number
    // throws.
    for (std::size_t i = 0; skins.is_array() && i < skins.size(); ++i) {
        const nlohmann::json& s = skins[i];
        const std::string where = fmt::format("skins[{}]", i);
        // The order matters: each test makes the next one valid, and get would throw on an id that
        // is not text.
        if (!s.is_object() || !s.contains("id") || !s["id"].is_string() ||
            s["id"].get<std::string>().empty()) {
            r.Problem(where, "a skin needs an id (a non-empty text); left out");
            continue;
        }
        SkinDef def;
        def.id = s["id"].get<std::string>();
        if (def.id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
            std::string::npos) {
            r.Problem(where, "the id \"" + def.id + "\" may hold only letters, digits, _ and -; left out");
            continue;
        }
        // The first skin with an id wins. Nothing below leaves a skin out, so `seen` holds exactly
        // the ids that end up in e.skins.
        if (!seen.insert(def.id).second) {
            r.Problem(where, "a second skin with the id \"" + def.id + "\"; left out");
            continue;
        }
        def.name = s.value("name", def.id);
        def.price = s.contains("price") ? r.Price(s["price"], where + ".price", 0) : 0;
        def.unlockLevel = r.Int(s, "unlockLevel", where, 0, 0, 100000);
        def.primary = r.Colour(s, "primary", where, def.primary);
        def.secondary = r.Colour(s, "secondary", where, def.secondary);
        if (s.contains("hat") && s["hat"].is_string())
            def.hat = s["hat"].get<std::string>();
        e.skins.push_back(def);
    }
    // Must run before the front() calls below, which are undefined on an empty vector.
    if (e.skins.empty()) {
        r.Problem("skins", "no skin; using the plain one");
        e.skins = Fallback().skins;
    }
    // This is the first skin kept, not always the file's first entry: if that one was left out,
    // the next valid skin becomes the free default.
    if (e.skins.front().price != 0 || e.skins.front().unlockLevel != 0) {
        r.Problem("skins[0]",
                  "the first skin is everyone's from the start; its price and unlock level are ignored");
        e.skins.front().price = 0;
        e.skins.front().unlockLevel = 0;
    }
    return e;
}

Economy Economy::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        engine::Log::Errorf("Economy: cannot read {}; the shop has nothing to sell", path);
        return Fallback();
    }
    nlohmann::json data;
    try {
        data = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        engine::Log::Errorf("Economy: {}: {}; the shop has nothing to sell", path, e.what());
        return Fallback();
    }
    std::vector<std::string> problems;
    Economy e = FromJson(data, path, problems);
    for (const std::string& p : problems)
        engine::Log::Error("Economy: " + p);
    return e;
}
