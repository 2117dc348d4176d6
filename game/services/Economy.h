#pragma once
// The shop's numbers: upgrade prices and effects, the daily rewards, the money for time away and the
// skins, read from one data file (assets/economy.json, described in docs/economy.md). Bad entries
// are logged with the file and the entry and replaced by a sane value; a missing or unreadable file
// leaves a shop with nothing to buy and one plain skin, so the game still plays as before.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

enum class UpgradeKind : int { StartCrowd = 0, Income = 1, Power = 2 };
inline constexpr int UpgradeKindCount = 3;

/// The kind's name in the data file and in reports: "startCrowd", "income", "power".
const char* UpgradeKindName(UpgradeKind kind);

struct SkinDef {
    std::string id, name;
    int price = 0;        ///< 0: free once unlocked
    int unlockLevel = 0;  ///< the level number that must have been reached (0: from the start)
    glm::vec4 primary{0.2f, 0.45f, 0.95f, 1.0f};     ///< RGBA, the body
    glm::vec4 secondary{0.95f, 0.95f, 0.95f, 1.0f};  ///< RGBA, details (head band, hat)
    std::string hat;  ///< empty: none; otherwise a shape name the renderer knows ("cap", "crown", ...)
};

struct UpgradeDef {
    int maxLevel = 0;
    /// prices[l]: the price of going from level l to l + 1; maxLevel entries.
    std::vector<int> prices;
    /// What each level adds: units for the start crowd, a fraction for the two factors.
    double perLevel = 0;
};

struct Economy {
    std::array<UpgradeDef, UpgradeKindCount> upgrades;
    /// dailyRewards[d - 1]: the reward on day d of a streak; the last entry is the longest streak.
    std::vector<int> dailyRewards;
    int awayPerHour = 0;         ///< money an hour away, before the income factor
    double awayCapHours = 8;     ///< longer absences pay as much as this
    double awayMinMinutes = 3;   ///< shorter ones pay nothing
    std::vector<SkinDef> skins;  ///< never empty: the first is the default, free from the start

    const UpgradeDef& Upgrade(UpgradeKind kind) const { return upgrades[static_cast<int>(kind)]; }
    /// The skin with that id, or nullptr.
    const SkinDef* FindSkin(const std::string& id) const;

    /// Reads the data; every problem adds a line to `problems` (prefixed by `source`) and is replaced
    /// by a sane value.
    static Economy FromJson(const nlohmann::json& data, const std::string& source,
                            std::vector<std::string>& problems);
    /// Reads a file; problems are logged as errors. A missing or unreadable file gives Fallback().
    static Economy Load(const std::string& path);
    /// Nothing to buy, no rewards, one plain skin.
    static Economy Fallback();
};
