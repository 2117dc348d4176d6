#include "game/ui/SettingsHandler.h"

#include "engine/core/Prefs.h"

SWL_TYPE(SettingsHandler, InjectedMono) {}

bool SettingsHandler::IsHaptic() {
    return engine::Prefs::GetInt(HapticId, 0) != 1;
}

void SettingsHandler::IsHaptic(bool value) {
    engine::Prefs::SetInt(HapticId, value ? 0 : 1);
}
