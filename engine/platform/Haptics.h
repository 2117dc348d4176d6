#pragma once
/// Haptic pulses. On a desktop the only actuator is a game controller's rumble motors, so a
/// light impact is a short, weak rumble of the first connected controller; without one (or
/// before the platform layer has brought up its devices) a pulse does nothing but count.
///
/// SDL's game-controller subsystem is started only by EnableDevices(), which the windowed
/// platform layer calls once its window is up; tests and headless runs never touch SDL.
namespace engine {

class Haptics {
  public:
    /// One light-impact pulse.
    static void LightImpact();
    /// Pulses asked for since the start (or the last ResetCount), played or not.
    static int PulseCount();
    static void ResetCount();
    /// Starts the game-controller subsystem and opens the first controller (windowed runs).
    /// Returns false when SDL cannot start it (the pulses then stay silent).
    static bool EnableDevices();
    /// Closes the controller and stops the subsystem (at shutdown).
    static void DisableDevices();
    /// True when a controller is open and a pulse reaches it.
    static bool HasDevice();
};

}  // namespace engine
