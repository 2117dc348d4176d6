#pragma once
// The game's sounds, made in code: their names, how each is synthesised, and how each behaves in
// a burst. Install() registers them all with the audio service; rendering waits for a device.
#include <string_view>

#include "engine/audio/Mixer.h"

namespace Sounds {
inline constexpr std::string_view Tap = "tap";             // the tap that starts the run
inline constexpr std::string_view GateGood = "gate_good";  // a gate that adds or multiplies
inline constexpr std::string_view GateBad = "gate_bad";    // a gate that subtracts or divides
inline constexpr std::string_view Join = "join";           // units join the crowd
inline constexpr std::string_view JoinMany = "join_many";
inline constexpr std::string_view Die = "die";  // a unit leaves a crowd
inline constexpr std::string_view DieMany = "die_many";
inline constexpr std::string_view Clash = "clash";  // an enemy platform's fight begins
inline constexpr std::string_view Hit = "hit";      // an enemy takes a unit down with it
inline constexpr std::string_view HitMany = "hit_many";
inline constexpr std::string_view Cleared = "cleared";  // an enemy platform is beaten
inline constexpr std::string_view Coin = "coin";
inline constexpr std::string_view Jump = "jump";
inline constexpr std::string_view Land = "land";
inline constexpr std::string_view BossRoar = "boss_roar";  // the boss fight begins
inline constexpr std::string_view BossBlow = "boss_blow";  // the boss strikes the mega unit
inline constexpr std::string_view MegaBlow = "mega_blow";  // the mega unit strikes the boss
inline constexpr std::string_view BossDown = "boss_down";
inline constexpr std::string_view Win = "win";
inline constexpr std::string_view Lose = "lose";
inline constexpr std::string_view Button = "button";  // every UI button (the engine asks for it)
inline constexpr std::string_view LevelUp = "levelup";
inline constexpr std::string_view Music = "music";  // the level's loop
}  // namespace Sounds

class SoundBank {
  public:
    SoundBank() = delete;
    /// Registers every sound once; later calls do nothing.
    static void Install();
    /// Renders one of the sounds at a sample rate, as the audio service does when a device
    /// opens; empty for a name that is not the bank's.
    static engine::audio::Sound Render(std::string_view name, int sampleRate);
};
