#pragma once
// The one entry point through which gameplay asks for a sound effect; like the haptic pulse it
// honours the player's switch (SoundSwitch::IsSound).
#include <string_view>

class SoundHandler {
  public:
    SoundHandler() = delete;
    /// One effect (see Sounds in game/audio/SoundBank.h) when sound is on; nothing otherwise.
    static void Play(std::string_view name, float gain = 1, int count = 1);
};
