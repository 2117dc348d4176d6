#pragma once
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/render/Material.h"
#include "game/crowd/Character.h"
#include "game/crowd/GameEvent.h"

/// The crowd's levels within one level scene (reached by collecting coins) and the crowd's tuning
/// values, which units, labels and the controller read through the shared values below.
class Player : public Character {
    SWL_REFLECT(Player);

  public:
    /// One crowd level.
    struct Config {
        int count = 0;  ///< coins needed
        int hp = 1;
        /// x: size of the brief pop; y: size the units keep.
        engine::Vector2 scale{1, 1};
        std::shared_ptr<engine::Material> material;
    };

    // Shared values; every level's Player resets them at its start.
    static int progress;
    static int Coin;
    static float burstAppearancePercentage;
    static engine::Vector3 randomRagdoll;
    static int pointForUnit;
    /// (hit points, scale pair, material) of the level reached.
    static GameEvent<int, engine::Vector2, std::shared_ptr<engine::Material>> OnLvlUp;

    static int LVL() { return progress; }
    /// The crowd levels in order (entry 0 is reached first), for the HUD's way to the next one.
    const engine::List<Config>& Configs() const { return _configs; }
    /// The config of the level reached; only meaningful while LVL() >= 1.
    const Config& GetCurrentConfig() const;

    void OnSyncStart() override;
    void Update() override;

  private:
    engine::Vector3 _ragdollRandom{1, 1, 1};
    float _burstAppearancePercentage = 0.5f;
    int _pointForUnit = 10;
    engine::List<Config> _configs;
};
