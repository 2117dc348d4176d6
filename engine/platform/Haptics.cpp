#include "engine/platform/Haptics.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#else
#include <SDL.h>
#endif

#include "engine/core/Log.h"

namespace engine {

#if defined(__EMSCRIPTEN__)
// In the browser a light impact is a short vibration where the device has a motor and the
// browser lets pages use it (phones mostly); elsewhere it only counts.
namespace {
int g_pulses = 0;
bool g_enabled = false;
bool CanVibrate() {
    return EM_ASM_INT({ return typeof navigator != 'undefined' && 'vibrate' in navigator ? 1 : 0; }) != 0;
}
}  // namespace

void Haptics::LightImpact() {
    ++g_pulses;
    if (g_enabled)
        EM_ASM({
            try {
                navigator.vibrate(15);
            } catch (e) {
            }
        });
}
int Haptics::PulseCount() {
    return g_pulses;
}
void Haptics::ResetCount() {
    g_pulses = 0;
}
bool Haptics::EnableDevices() {
    g_enabled = CanVibrate();
    return g_enabled;
}
void Haptics::DisableDevices() {
    g_enabled = false;
}
bool Haptics::HasDevice() {
    return g_enabled;
}
#else
namespace {
struct State {
    int pulses = 0;
    bool enabled = false;
    SDL_GameController* controller = nullptr;
};
State& S() {
    static State s;
    return s;
}

/// Reopens a controller when the last one was unplugged or none was open yet.
SDL_GameController* Controller() {
    State& s = S();
    if (!s.enabled)
        return nullptr;
    if (s.controller && SDL_GameControllerGetAttached(s.controller))
        return s.controller;
    if (s.controller) {
        SDL_GameControllerClose(s.controller);
        s.controller = nullptr;
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i)) {
            s.controller = SDL_GameControllerOpen(i);
            if (s.controller)
                break;
        }
    return s.controller;
}
}  // namespace

void Haptics::LightImpact() {
    ++S().pulses;
    if (SDL_GameController* c = Controller()) {
        // A light impact: a quarter of full strength on both motors for 40 ms.
        if (SDL_GameControllerRumble(c, 0x4000, 0x4000, 40) != 0)
            Log::Warningf("Haptics: the controller refused the rumble: {}", SDL_GetError());
    }
}

int Haptics::PulseCount() {
    return S().pulses;
}

void Haptics::ResetCount() {
    S().pulses = 0;
}

bool Haptics::EnableDevices() {
    State& s = S();
    if (s.enabled)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Warningf("Haptics: no game controller support: {}", SDL_GetError());
        return false;
    }
    s.enabled = true;
    Controller();
    return true;
}

void Haptics::DisableDevices() {
    State& s = S();
    if (!s.enabled)
        return;
    if (s.controller)
        SDL_GameControllerClose(s.controller);
    s.controller = nullptr;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    s.enabled = false;
}

bool Haptics::HasDevice() {
    return Controller() != nullptr;
}

#endif

}  // namespace engine
