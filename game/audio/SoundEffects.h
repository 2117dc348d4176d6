#pragma once
// The level's sound: listens to the scene's bus and plays the effect of each moment a player
// feels (the start tap, joins and deaths, a platform's fight, coins, jumps and landings, the boss
// fight, the level's end), keeps the music loop going and applies the sound switch at the start.
// It only listens: no other behaviour knows it is there. Gates, blows and buttons, which fire no
// signal, ask for their sounds themselves through SoundHandler.
#include <cstdint>
#include <string>

#include "engine/core/Reflect.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/flow/StartMenu.h"
#include "game/framework/EnemyPlatformSignal.h"
#include "game/framework/EnemySignal.h"
#include "game/framework/FlySignal.h"
#include "game/framework/InjectedMono.h"
#include "game/framework/MutantSignal.h"
#include "game/framework/TargetGroupControllerSignal.h"
#include "game/framework/TriggerPlayerConrollerSignal.h"
#include "game/framework/UnitSignal.h"
#include "game/track/Coin.h"

class SoundEffects : public InjectedMono {
    SWL_REFLECT(SoundEffects);

  public:
    void OnSyncStart() override;

    void OnStartLevel(const StartMenu::OnStartLevel& signal);
    void FinishSignal(const FinishLevelHandler::FinishSignal& signal);
    void EnemyPlatformSignal(const ::EnemyPlatformSignal& signal);
    void EnemySignal(const ::EnemySignal& signal);
    void UnitSignal(const ::UnitSignal& signal);
    void TargetGroupControllerSignal(const ::TargetGroupControllerSignal& signal);
    void CoinSignal(const Coin::CoinSignal& signal);
    void FlySignal(const ::FlySignal& signal);
    void TriggerPlayerConrollerSignal(const ::TriggerPlayerConrollerSignal& signal);
    void MutantSignal(const ::MutantSignal& signal);

  private:
    std::string _music = "music";  ///< the loop of this level; empty for none
    bool _started = false;         ///< the run has begun (rows built at the start are no joins)
    bool _merging = false;         ///< the boss fight has begun: units leave to merge
    bool _finished = false;
};
