/*
 * Keeps the player's money in memory and writes each change through to the preference store. Reads
 * load the amount on first use, and Add and Decrement both go through the private setter, which
 * clamps the value before storing it.
 */
#include "game/services/MoneySystem.h"

#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

SWL_TYPE(MoneySystem, engine::Behaviour) {
    t.Method("Add", &MoneySystem::Add);
    t.Method("Decrement", &MoneySystem::Decrement);
}

void MoneySystem::Awake() {
    _playerMoney = engine::Prefs::GetInt(PlayerMoneyPrefsId, 0);
    _loaded = true;
}

void MoneySystem::EnsureLoaded() const {
    // A caller may reach the service before its creation step (an inactive system object).
    if (!_loaded) {
        _playerMoney = engine::Prefs::GetInt(PlayerMoneyPrefsId, 0);
        _loaded = true;
    }
}

int MoneySystem::PlayerMoney() const {
    EnsureLoaded();
    return _playerMoney;
}

void MoneySystem::PlayerMoney(std::int64_t value) {
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    if (value > kMax) {
        engine::Log::Warningf("MoneySystem: {} is more money than can be held; keeping {}", value, kMax);
        value = kMax;
    }
    // A negative amount can come from the store: with -10 loaded, Add(5) gives -5, which is kept
    // as 0.
    if (value < 0)
        value = 0;
    _playerMoney = static_cast<int>(value);
    // Memory now holds the newest amount, so EnsureLoaded need not read the store again.
    _loaded = true;
    engine::Prefs::SetInt(PlayerMoneyPrefsId, _playerMoney);
}

bool MoneySystem::Add(int money) {
    if (money <= 0)
        return false;
    // In 64 bits: the sum of two 32-bit amounts cannot overflow there.
    PlayerMoney(static_cast<std::int64_t>(PlayerMoney()) + money);
    return true;
}

bool MoneySystem::Decrement(int money) {
    if (PlayerMoney() < money)
        return false;
    // Holding 100 and spending 30 leaves 70. A negative amount raises the total, and 64 bits keep
    // that from overflowing before the setter clamps it.
    PlayerMoney(static_cast<std::int64_t>(PlayerMoney()) - money);
    return true;
}

bool MoneySystem::IsPurchasable(int price) const {
    return PlayerMoney() >= price;
}
