#pragma once
// The one entry point through which gameplay asks for a short vibration; it honours the player's
// haptics switch (SettingsHandler::IsHaptic).

class HapticHandler {
  public:
    HapticHandler() = delete;
    /// One light-impact pulse when haptics are on; nothing otherwise.
    static void SmallHaptic();
};
