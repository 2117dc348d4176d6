/*
 * Opens and closes the settings panel, stops the world's clock meanwhile, and shows the haptics
 * choice. OpenView and CloseView go through Pause and Resume, which hold and release the shared
 * PausedClock at most once per opening. The haptics handlers write the preference first and then
 * call UpdateView, which reads it back from the store.
 */
#include "game/ui/SettingsHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "game/ui/UiHelper.h"

namespace {

// Holds the world's clock while a panel is open and gives it back its scale when the panel
// closes, or when the scene goes away with the panel still open (the next scene must not start
// frozen).
class PausedClock : public engine::EngineSystem {
  public:
    void Hold() {
        // Only the first hold remembers the scale. A second one would remember 0, and the release
        // would then leave the world frozen.
        engine::TimeState& time = engine::World::Get().GetTime();
        if (!held_)
            before_ = time.timeScale;
        held_ = true;
        time.timeScale = 0;
    }
    void Release() {
        // Without a hold there is nothing to give back, and writing `before_` would overwrite a
        // scale set by others.
        if (!held_)
            return;
        held_ = false;
        engine::World::Get().GetTime().timeScale = before_;
    }
    void OnSceneUnloading() override { Release(); }

  private:
    bool held_ = false;
    float before_ = 1;
};

}  // namespace

SWL_TYPE(SettingsHandler, InjectedMono) {
    t.Field("_url", &SettingsHandler::_url);
    t.Field("_view", &SettingsHandler::_view);
    t.Field("_root", &SettingsHandler::_root);
    t.Field("_hapticOn", &SettingsHandler::_hapticOn);
    t.Field("_hapticOff", &SettingsHandler::_hapticOff);
    t.Sub("OnStart", &SettingsHandler::OnStart);
    t.Sub("OnFinishLevel", &SettingsHandler::OnFinishLevel);
    t.Method("OpenView", &SettingsHandler::OpenView);
    t.Method("CloseView", &SettingsHandler::CloseView);
    t.Method("UpdateView", &SettingsHandler::UpdateView);
    t.Method("OnEnableHaptic", &SettingsHandler::OnEnableHaptic);
    t.Method("OnDisableHaptic", &SettingsHandler::OnDisableHaptic);
    t.Method("OpenPrivacyPolicy", &SettingsHandler::OpenPrivacyPolicy);
}

bool SettingsHandler::IsHaptic() {
    return engine::Prefs::GetInt(HapticId, 0) != 1;
}

void SettingsHandler::IsHaptic(bool value) {
    engine::Prefs::SetInt(HapticId, value ? 0 : 1);
}

void SettingsHandler::OnSyncStart() {
    // Puts the panel in a known closed state whatever the scene was saved with; the clock is left
    // alone, as nothing is paused yet.
    CloseView();
    UpdateView();
    if (_root)
        _root->SetActive(false);
}

void SettingsHandler::OnStart(const StartMenu::OnStartLevel&) {
    if (_root)
        _root->SetActive(true);
}

void SettingsHandler::OnFinishLevel(const FinishLevelHandler::FinishSignal&) {
    if (_root)
        _root->SetActive(false);
}

void SettingsHandler::LateUpdate() {
    if (!_isOpen || !engine::Input::PointerUp())
        return;
    // A release on the UI belongs to the panel's controls, so it does not close the panel.
    if (!UiHelper::IsOnUi())
        CloseView();
    UpdateView();
}

void SettingsHandler::OpenView() {
    // The same button closes an open panel, which also gives the clock back.
    if (_isOpen) {
        CloseView();
        return;
    }
    if (_view)
        _view->SetActive(true);
    _isOpen = true;
    Pause();
}

void SettingsHandler::CloseView() {
    if (_view)
        _view->SetActive(false);
    _isOpen = false;
    Resume();
}

void SettingsHandler::Pause() {
    // `_paused` is this handler's own side of the hold, so repeated calls do not hold twice.
    if (_paused)
        return;
    _paused = true;
    engine::World::Get().GetSystem<PausedClock>().Hold();
}

void SettingsHandler::Resume() {
    // CloseView also runs when the panel was not open, for instance at the scene's start; such a
    // call must not touch the clock.
    if (!_paused)
        return;
    _paused = false;
    engine::World::Get().GetSystem<PausedClock>().Release();
}

void SettingsHandler::UpdateView() {
    const bool on = IsHaptic();
    // The two objects take turns: with haptics on, `_hapticOff` is shown and `_hapticOn` hidden,
    // and the other way round with haptics off.
    if (_hapticOn)
        _hapticOn->SetActive(!on);
    if (_hapticOff)
        _hapticOff->SetActive(on);
}

void SettingsHandler::OnEnableHaptic() {
    IsHaptic(true);
    UpdateView();
}

void SettingsHandler::OnDisableHaptic() {
    IsHaptic(false);
    UpdateView();
}

void SettingsHandler::OpenPrivacyPolicy() {
    engine::Platform::OpenURL(_url);
}
