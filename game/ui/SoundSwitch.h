#pragma once
// The sound switch of the settings panel, beside the haptics switch: two controls, of which the
// one shown is the one that flips the switch. The choice is kept in the preference store under
// SoundId, where a stored 1 means off and anything else on, so a fresh install has sound on.
// Every read asks the store; every write stores at once and silences or restores everything
// that sounds.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

class SoundSwitch : public engine::Behaviour {
    SWL_REFLECT(SoundSwitch);

  public:
    static inline const std::string SoundId = "Sound";

    /// True unless the value stored under SoundId is 1.
    static bool IsSound();
    /// Stores 0 for true, 1 for false, and mutes or unmutes the audio service at once.
    static void IsSound(bool value);
    /// Brings the audio service's mute in line with the store (at a scene's start).
    static void Apply();

    /// Shows the panel's controls for the current state (also whenever the panel opens).
    void OnEnable() override;
    void UpdateView();
    /// Public, wired to the controls.
    void OnEnableSound();
    void OnDisableSound();

  private:
    engine::Ref<engine::GameObject> _soundOn;   ///< shown while sound is off: turns it on
    engine::Ref<engine::GameObject> _soundOff;  ///< shown while sound is on: turns it off
};
