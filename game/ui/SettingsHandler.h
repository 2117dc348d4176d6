#pragma once
// The settings panel's behaviour. The haptics switch lives here as shared members: the choice is
// kept in the preference store under HapticId, where a stored 1 means off and anything else on, so
// a fresh install has haptics on. Nothing is cached: every read asks the store and every write
// stores at once.
#include <string>

#include "engine/core/Reflect.h"
#include "game/framework/InjectedMono.h"

class SettingsHandler : public InjectedMono {
    SWL_REFLECT(SettingsHandler);

  public:
    static inline const std::string HapticId = "Haptic";

    /// True unless the value stored under HapticId is 1.
    static bool IsHaptic();
    /// Stores 0 for true, 1 for false.
    static void IsHaptic(bool value);
};
