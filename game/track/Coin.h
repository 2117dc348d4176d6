#pragma once
#include <cstdint>

#include "engine/core/Object.h"
#include "game/framework/ISignal.h"
#include "game/framework/InjectedMono.h"

namespace engine {
class Rigidbody;
}

/// A coin on the track: the first crowd unit to touch it adds its value to the level's coin count
/// (which levels the crowd up, see Player) and the coin goes.
class Coin : public InjectedMono {
    SWL_REFLECT(Coin);

  public:
    /// A crowd unit took a coin.
    struct CoinSignal : ISignal {};

    void OnSyncStart() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    bool IsTaken() const { return _activate; }
    int Count() const { return count; }

  private:
    std::int32_t count = 1;
    engine::Ref<engine::Rigidbody> _rigidbody;
    bool _activate = false;
};
