#pragma once
// The shop: upgrades, skins, the daily reward and the money for time away, on the scene's system
// object beside MoneySystem (whose money it spends and pays). The state lives for the whole run in
// a ShopCore that every scene's ShopSystem shares; this behaviour ticks it and connects it to the
// scene's MoneySystem, so that the money counters of the scene see every change at once.
//
// Rewarded doubles: pass doubled = true only from AdsSystem::ShowAds's callback with true.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "game/services/Economy.h"
#include "game/services/ShopCore.h"

class MoneySystem;

class ShopSystem : public engine::Behaviour {
    SWL_REFLECT(ShopSystem);

  public:
    using Reward = ShopCore::Reward;

    ShopSystem();
    ~ShopSystem() override;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    int Level(UpgradeKind kind) const;
    int MaxLevel(UpgradeKind kind) const;
    /// The price of the next level; -1 at the top.
    int NextPrice(UpgradeKind kind) const;
    /// Spends the price and raises the level; false when at the top or not affordable.
    bool Buy(UpgradeKind kind);
    /// Units added to the crowd at each level's start.
    int StartCrowdBonus() const;
    /// Multiplies a won level's payout.
    double IncomeFactor() const;
    /// Multiplies the merged fighter's blow on the boss.
    double PowerFactor() const;

    const std::vector<SkinDef>& Skins() const;
    bool Owns(const std::string& id) const;
    /// The level number reached is at least the skin's unlock level.
    bool IsUnlocked(const std::string& id) const;
    bool BuySkin(const std::string& id);
    /// Makes an owned skin the one shown; false for one not owned.
    bool Choose(const std::string& id);
    const SkinDef& Chosen() const;

    Reward DailyOffer() const;
    bool ClaimDaily(bool doubled);
    Reward AwayOffer() const;
    bool ClaimAway(bool doubled);

    /// The level end tells what it paid; the win panel's double pays it once more.
    void OnLevelPaid(int amount);
    /// What the last won level of this scene paid (0 before a win or after the double).
    int LastPayout() const { return _lastPayout; }
    /// Pays the last payout again, once; false when there is none.
    bool DoubleLastPayout();

    /// The run's shop state, opened on first use (from the current world's asset folder and the
    /// preference store's directory; a change of either opens it afresh).
    static ShopCore& Core();
    /// Closes the run's shop state (its last changes are written); the next use opens it again.
    static void CloseRun();
    /// Where the shop reads the time; tests and the command line move it.
    static void SetClock(TimeService::Clock clock);
    static TimeService::LocalDateTime Now();

  private:
    class SceneWallet;
    /// The run's core, with this scene's money attached.
    ShopCore& Wired();
    std::unique_ptr<SceneWallet> _wallet;
    int _lastPayout = 0;
};
