/*
 * The store holds the choice, and both the audio mute and the two controls are derived from it. A
 * write therefore goes to the store first, then to the audio service, then to the view.
 */
#include "game/ui/SoundSwitch.h"

#include "engine/audio/Audio.h"
#include "engine/core/Prefs.h"

bool SoundSwitch::IsSound() {
    return engine::Prefs::GetInt(SoundId, 0) != 1;
}

void SoundSwitch::IsSound(bool value) {
    engine::Prefs::SetInt(SoundId, value ? 0 : 1);
    // `Apply` reads the store, so it would set the old mute state if it ran before the write.
    Apply();
}

void SoundSwitch::Apply() {
    engine::Audio::SetMuted(!IsSound());
}

void SoundSwitch::OnEnable() {
    // The choice may have changed while this component was disabled.
    UpdateView();
}

void SoundSwitch::UpdateView() {
    const bool on = IsSound();
    if (engine::GameObject* go = _soundOn.Get())
        go->SetActive(!on);
    if (engine::GameObject* go = _soundOff.Get())
        go->SetActive(on);
}

void SoundSwitch::OnEnableSound() {
    IsSound(true);
    UpdateView();
}

void SoundSwitch::OnDisableSound() {
    IsSound(false);
    UpdateView();
}

SWL_TYPE(SoundSwitch, engine::Behaviour) {
    t.Field("_soundOn", &SoundSwitch::_soundOn);
    t.Field("_soundOff", &SoundSwitch::_soundOff);
    t.Method("UpdateView", &SoundSwitch::UpdateView);
    t.Method("OnEnableSound", &SoundSwitch::OnEnableSound);
    t.Method("OnDisableSound", &SoundSwitch::OnDisableSound);
}
