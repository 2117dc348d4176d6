#pragma once
#include "game/framework/ISignal.h"
#include "game/framework/InjectedMono.h"

/// A coin on the track.
class Coin : public InjectedMono {
    SWL_REFLECT(Coin);

  public:
    /// A crowd unit took a coin.
    struct CoinSignal : ISignal {};
};
