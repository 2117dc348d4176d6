#pragma once
// One level played headless from its scene load to its outcome by one bot with one seed.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"

namespace sim {

struct RunPlan {
    int level = 1;  ///< scene index in the scene list (1 and up are the levels)
    std::string bot = "best";
    std::uint64_t seed = 1;
    std::string assets;  ///< asset folder holding scenes.json
    /// Scene-list entry played at `level` instead of the list's own (a generated level's other attempt).
    std::string scene;
    float maxSeconds = 300;    ///< game time after which a run that has not ended counts as a timeout
    float sampleEvery = 0.5f;  ///< spacing of the crowd-size samples, game seconds
    /// Game time the run goes on after the level's end, so that the payout lands.
    float afterFinish = 2.5f;
    /// Shop upgrade levels held (start crowd, income, power) and the money, as a spending campaign
    /// has them when the level starts; all 0 is the game without the shop.
    std::array<int, 3> upgrades{};
    int money = 0;
};

struct RunResult {
    int level = 0;
    std::string bot;
    std::uint64_t seed = 0;
    /// "win", "loss", "timeout" or "error" (and "crash" when the run's process died).
    std::string outcome;
    std::string error;
    bool reachedBoss = false;
    int crowdStart = 0;
    /// Crowd when the boss fight was engaged; without a boss, when the track ran out; 0 if never reached.
    int crowdAtBoss = 0;
    int crowdPeak = 0;
    /// Most units seen at once below the floor while still in the crowd or on a platform: a unit that fell
    /// through the world (one thrown by a drop zone has left its crowd first).
    int fellThrough = 0;
    float duration = 0;    ///< game seconds from the start tap to the outcome
    int coins = 0;         ///< coins collected
    int money = 0;         ///< money paid into the player's account
    int points = 0;        ///< points the level's end announced
    int hazardLosses = 0;  ///< crowd units the hazards killed (moving blocks, turning bars)
    long long frames = 0;
    double wallSeconds = 0;  ///< not part of the result's identity (varies with the machine's load)
    std::vector<int> crowd;  ///< crowd size every sampleEvery seconds from the start tap

    bool Won() const { return outcome == "win"; }
    /// Equal in everything a replay must reproduce (all but wall time).
    bool SameAs(const RunResult& o) const;
};

/// Where a level without a level end runs out: the lead has been off every drawn object named "Track..."
/// for 3 s (a jump's flight over a gap takes less).
class TrackEnd {
  public:
    TrackEnd();  ///< reads the loaded scene of the current world
    bool Passed(const engine::Vector3& lead, double now);

  private:
    struct Box {
        engine::Vector3 min, max;
    };
    std::vector<Box> _boxes;
    double _offSince = -1;
};

/// Plays the run in this process. It needs the process to itself: it owns the engine's current
/// world, input source and preference store while it runs.
RunResult PlayLevel(const RunPlan& plan);

void ToJson(nlohmann::json& j, const RunResult& r);
RunResult RunResultFromJson(const nlohmann::json& j);

}  // namespace sim
