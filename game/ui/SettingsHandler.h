#pragma once
// The settings panel's behaviour: the settings button (visible only during play), the panel it
// toggles, the haptics switch and the privacy link. The haptics switch lives here as shared
// members: the choice is kept in the preference store under HapticId, where a stored 1 means off
// and anything else on, so a fresh install has haptics on. Nothing is cached: every read asks the
// store and every write stores at once.
//
// While the panel is open the game's clock stands still (time scale 0), so the run does not go on
// under it; the panel's own controls work meanwhile, as they answer the pointer, not the clock.
// Closing the panel, or leaving the scene with it open, gives the clock back its old scale.
#include <string>

#include "engine/core/Reflect.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/flow/StartMenu.h"
#include "game/framework/InjectedMono.h"

class SettingsHandler : public InjectedMono {
    SWL_REFLECT(SettingsHandler);

  public:
    static inline const std::string HapticId = "Haptic";

    /// True unless the value stored under HapticId is 1.
    static bool IsHaptic();
    /// Stores 0 for true, 1 for false.
    static void IsHaptic(bool value);

    /// Closes the panel, refreshes the switch and hides the settings button.
    void OnSyncStart() override;
    void OnStart(const StartMenu::OnStartLevel& obj);
    void OnFinishLevel(const FinishLevelHandler::FinishSignal& obj);
    /// A release outside the UI closes the open panel; the switch is refreshed on every release
    /// while it is open. After the frame's updates, so the controls' own handlers come first.
    void LateUpdate() override;

    /// Toggles the panel (wired to the settings button).
    void OpenView();
    void CloseView();
    void UpdateView();
    void OnEnableHaptic();
    void OnDisableHaptic();
    /// Opens the privacy-policy address through the platform, which accepts http and https only.
    void OpenPrivacyPolicy();

    bool IsOpen() const { return _isOpen; }

  private:
    std::string _url;
    engine::Ref<engine::GameObject> _view;
    engine::Ref<engine::GameObject> _root;
    engine::Ref<engine::GameObject> _hapticOn;
    engine::Ref<engine::GameObject> _hapticOff;
    bool _isOpen = false;
    bool _paused = false;

    void Pause();
    void Resume();
};
