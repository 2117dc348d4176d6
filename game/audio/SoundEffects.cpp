/*
 * Turns the scene's signals into sounds. OnSyncStart installs the bank, applies the switch,
 * subscribes the handlers and starts the music; after that each handler maps one signal to a Play
 * call. Three flags, set by the start, boss and finish handlers, change or mute what later signals
 * play.
 */
#include "game/audio/SoundEffects.h"

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "game/audio/SoundBank.h"
#include "game/crowd/Player.h"
#include "game/framework/SignalBus.h"
#include "game/ui/SoundHandler.h"
#include "game/ui/SoundSwitch.h"

void SoundEffects::OnSyncStart() {
    // The bank comes first so that the names are registered before anything plays, and the switch
    // is applied before the music starts.
    SoundBank::Install();
    SoundSwitch::Apply();
    // Without a bus the level-up sound and the music still work.
    if (_signalBus) {
        _signalBus->Sub(this, &SoundEffects::OnStartLevel);
        _signalBus->Sub(this, &SoundEffects::FinishSignal);
        _signalBus->Sub(this, &SoundEffects::EnemyPlatformSignal);
        _signalBus->Sub(this, &SoundEffects::EnemySignal);
        _signalBus->Sub(this, &SoundEffects::UnitSignal);
        _signalBus->Sub(this, &SoundEffects::TargetGroupControllerSignal);
        _signalBus->Sub(this, &SoundEffects::CoinSignal);
        _signalBus->Sub(this, &SoundEffects::FlySignal);
        _signalBus->Sub(this, &SoundEffects::TriggerPlayerConrollerSignal);
        _signalBus->Sub(this, &SoundEffects::MutantSignal);
    }
    // Level-up is a static event of Player, not a bus signal. The handler captures nothing, so it
    // touches no member.
    Player::OnLvlUp.Add(
        [](int, engine::Vector2, std::shared_ptr<engine::Material>) { SoundHandler::Play(Sounds::LevelUp); },
        GetGameObject());
    if (!_music.empty())
        engine::Audio::PlayMusic(_music);
}

void SoundEffects::OnStartLevel(const StartMenu::OnStartLevel&) {
    _started = true;
    SoundHandler::Play(Sounds::Tap);
}

void SoundEffects::FinishSignal(const FinishLevelHandler::FinishSignal& signal) {
    // Only the first end of a level counts, as for the level-end screens.
    if (_finished)
        return;
    _finished = true;
    // The music steps aside for the fanfare; the next level starts it again.
    engine::Audio::StopMusic(1.0f);
    SoundHandler::Play(signal.IsWin ? Sounds::Win : Sounds::Lose);
}

// The leading :: is needed because inside the class the plain name means this method, not the
// signal type.
void SoundEffects::EnemyPlatformSignal(const ::EnemyPlatformSignal& signal) {
    SoundHandler::Play(signal.isStart ? Sounds::Clash : Sounds::Cleared);
}

void SoundEffects::EnemySignal(const ::EnemySignal&) {
    SoundHandler::Play(Sounds::Hit);
}

void SoundEffects::UnitSignal(const ::UnitSignal&) {
    // Once the boss fight begins, units leave the crowd only to merge into the mega unit.
    SoundHandler::Play(_merging ? Sounds::Join : Sounds::Die);
}

void SoundEffects::TargetGroupControllerSignal(const ::TargetGroupControllerSignal& signal) {
    // A group of five plays as one call with a count of 5, not five calls.
    if (_started && signal.isAdd && !signal.targets.empty())
        SoundHandler::Play(Sounds::Join, 1, static_cast<int>(signal.targets.size()));
}

void SoundEffects::CoinSignal(const Coin::CoinSignal&) {
    SoundHandler::Play(Sounds::Coin);
}

void SoundEffects::FlySignal(const ::FlySignal&) {
    SoundHandler::Play(Sounds::Jump);
}

void SoundEffects::TriggerPlayerConrollerSignal(const ::TriggerPlayerConrollerSignal&) {
    SoundHandler::Play(Sounds::Land);
}

void SoundEffects::MutantSignal(const ::MutantSignal& signal) {
    // Set when the fight begins and not cleared here, so units merging afterwards sound like
    // joins.
    if (!signal.isDied)
        _merging = true;
    SoundHandler::Play(signal.isDied ? Sounds::BossDown : Sounds::BossRoar);
}

SWL_TYPE(SoundEffects, InjectedMono) {
    t.Field("_music", &SoundEffects::_music);
}
