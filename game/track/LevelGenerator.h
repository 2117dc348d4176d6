#pragma once
/// Levels built from a level number: the campaign after its hand-made levels.
///
/// A generated level is a scene made of the same pre-built objects as the hand-made ones (gates,
/// enemy platforms, coins, hazards, jumps, animation zones, turns, a coin arc laid by `Semicircle`,
/// falling debris that `Droping` moves, the boss's arena). Everything is worked out in whole numbers
/// (lengths in thousandths of a scene unit, chances in thousandths) from a generator seeded by the
/// campaign's seed, the level number and an attempt number, so one entry gives the same scene on
/// every machine and in the browser.
///
/// The scene list names a generated level as "levelgen:N" (attempt 0) or "levelgen:N:A"; the loader
/// asks this generator for the scene when it loads it. Which attempt a level uses is picked once,
/// when the campaign is built, by playing it with the simulator's bots.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Serialization.h"

namespace levelgen {

/// The kind of scene-list entry the generator answers.
inline constexpr const char* kEntryKind = "levelgen";
/// Fixed for the campaign: changing it changes every generated level.
inline constexpr std::uint64_t kCampaignSeed = 0x53574C4E'20270104ull;
/// Highest level number and attempt an entry may name.
inline constexpr int kMaxLevel = 9999;
inline constexpr int kMaxAttempt = 999;

struct Entry {
    int level = 0;
    int attempt = 0;
};

/// Parses the argument of an entry ("57" or "57:2", the part after "levelgen:"); false with the
/// reason for anything else.
bool ParseArgument(std::string_view argument, Entry& out, std::string& why);
/// Parses a whole scene-list entry ("levelgen:57:2").
bool ParseEntry(std::string_view entry, Entry& out, std::string& why);
/// The scene-list entry of a level and attempt ("levelgen:57", "levelgen:57:2").
std::string EntryText(const Entry& entry);

/// How demanding a level is, in thousandths.
struct Difficulty {
    int gates = 0;     ///< how much a wrong gate costs (0 mild, 1000 harsh)
    int pressure = 0;  ///< how many and how hard the other pieces are (0 at the first generated level)
    bool breather = false;
};
Difficulty DifficultyOf(int level);

/// One stretch of a level's layout, laid one after another along the track.
struct Stretch {
    enum class Kind {
        Gates,
        Coins,
        CoinArc,
        Platform,
        RotateBar,
        SlideBlock,
        Jump,
        Zone,
        TurnLeft,
        TurnRight,
        Run
    };
    Kind kind = Kind::Run;
    /// Gates: the left and right gate as a short code ("+10", "-5", "x2", "/3").
    std::string left, right;
    int count = 0;      ///< coins in the row or arc; enemies that take more than one hit
    int lane = 0;       ///< -1 left, 0 middle, 1 right
    int hp = 2;         ///< hit points of the tougher enemies
    int speed = 0;      ///< hazards: thousandths of the pre-built object's speed unit
    int length = 0;     ///< Run: thousandths of a scene unit
    int state = 1;      ///< Zone: the animation state (Run)
    int sharpness = 0;  ///< turns: the curve's pull to the corner, thousandths (500 as built)
};

/// A level's layout and its boss, before it is placed in the world.
struct Plan {
    int level = 0;
    int attempt = 0;
    Difficulty difficulty;
    std::vector<Stretch> stretches;
    int gateSpacing = 10000;  ///< thousandths of a scene unit between gate groups
    int bossHealth = 50;
    int bossTakeCount = 10;
    int bossCoolDown = 1200;                   ///< thousandths of a second
    int bossSize = 1000;                       ///< thousandths of the boss's own size
    std::array<int, 3> bossColour{{0, 0, 0}};  ///< red, green, blue in thousandths
    int bestCrowd = 0;         ///< the crowd the best gate choices leave at the boss (gates and fights alone)
    int length = 0;            ///< thousandths of a scene unit from the start to the arena
    int estimatedSeconds = 0;  ///< running, fights and the boss at the crowd's speed
};

/// The layout of a level and attempt.
Plan MakePlan(const Entry& entry);
/// The layout in short tokens, one per stretch ("+5|x2 C5L E12+4 R J TL ..."), for people.
std::string Describe(const Plan& plan);
/// The scene of a layout, in the scene file format.
engine::Json BuildScene(const Plan& plan);
/// Both steps for an entry.
engine::Json Generate(const Entry& entry);

/// What a gate code does to a crowd of n (a product stays within the crowd's largest size).
int ApplyGate(std::string_view code, int n);

}  // namespace levelgen
