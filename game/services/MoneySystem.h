#pragma once
// The player's money: one whole number kept in the preference store, so that it carries from scene
// to scene and from run to run. Readers poll PlayerMoney(); no event is raised on a change.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class MoneySystem : public engine::Behaviour {
    SWL_REFLECT(MoneySystem);

  public:
    static inline const std::string PlayerMoneyPrefsId = "PlayerMoney";

    /// Loads the stored amount (0 when absent). A stored negative amount is loaded unchanged and
    /// corrected only by the next write.
    void Awake() override;

    /// The money held.
    int PlayerMoney() const;

    /// Adds a positive amount; false (and no change) for 0 or less. A sum beyond the largest
    /// 32-bit amount is held at that amount, with a warning.
    bool Add(int money);
    /// Spends money if it can be afforded; false (and no change) when it cannot. A negative amount
    /// is not refused: the money grows by its size.
    bool Decrement(int money);
    /// True when the money held is at least price.
    bool IsPurchasable(int price) const;

  private:
    /// Stores max(value, 0), held at the largest 32-bit amount, in memory and in the store.
    void PlayerMoney(std::int64_t value);
    void EnsureLoaded() const;

    mutable int _playerMoney = 0;
    mutable bool _loaded = false;
};
