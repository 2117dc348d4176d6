#include "game/ui/SoundHandler.h"

#include "engine/audio/Audio.h"
#include "game/ui/SoundSwitch.h"

void SoundHandler::Play(std::string_view name, float gain, int count) {
    // The store is the truth; the service's mute follows it, also for a store written elsewhere.
    SoundSwitch::Apply();
    engine::Audio::Play(name, gain, count);
}
