/*
 * Asks the stored switch on every call, so a change applies from the next pulse.
 */
#include "game/ui/HapticHandler.h"

#include "engine/platform/Haptics.h"
#include "game/ui/SettingsHandler.h"

void HapticHandler::SmallHaptic() {
    if (SettingsHandler::IsHaptic())
        engine::Haptics::LightImpact();
}
