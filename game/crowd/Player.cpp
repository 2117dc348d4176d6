/*
 * Keeps the crowd's level and coin count in static values and raises an event when enough coins
 * are collected. `progress` is both the number of levels reached and the index of the next config
 * to reach. Coins are not spent on a level, so each config's count is a running total.
 */
#include "game/crowd/Player.h"

int Player::progress = 0;
int Player::Coin = 0;
float Player::burstAppearancePercentage = 0.5f;
engine::Vector3 Player::randomRagdoll{1, 1, 1};
int Player::pointForUnit = 10;
GameEvent<int, engine::Vector2, std::shared_ptr<engine::Material>> Player::OnLvlUp;

// The level reached sits one below `progress`: level 1 is entry 0. Level 0 gives a default config
// instead of an invalid index.
const Player::Config& Player::GetCurrentConfig() const {
    static const Config none;
    const int i = progress - 1;
    if (i < 0 || i >= _configs.Count())
        return none;
    return _configs[static_cast<std::size_t>(i)];
}

void Player::OnSyncStart() {
    progress = 0;
    Coin = 0;
    randomRagdoll = _ragdollRandom;
    burstAppearancePercentage = _burstAppearancePercentage;
    pointForUnit = _pointForUnit;
}

void Player::Update() {
    if (progress >= _configs.Count())
        return;
    const Config& c = _configs[static_cast<std::size_t>(progress)];
    if (Coin < c.count)
        return;
    // Copied: a handler could in principle reach back into the list.
    const Config config = c;
    // Raised before the increment, so handlers still see the old LVL(). One call grants at most
    // one level: with counts 5 and 12, 13 coins need two updates.
    if (OnLvlUp.HasHandlers())
        OnLvlUp.Invoke(config.hp, config.scale, config.material);
    ++progress;
}

SWL_TYPE(Player::Config, void) {
    t.Field("count", &Player::Config::count);
    t.Field("hp", &Player::Config::hp);
    t.Field("scale", &Player::Config::scale);
    t.Field("material", &Player::Config::material);
}

SWL_TYPE(Player, Character) {
    t.Field("_ragdollRandom", &Player::_ragdollRandom);
    t.Field("_burstAppearancePercentage", &Player::_burstAppearancePercentage);
    t.Field("_pointForUnit", &Player::_pointForUnit);
    t.Field("_configs", &Player::_configs);
}
