#pragma once
/// The audio service: named sound effects with a little random pitch, one music loop, master,
/// effects and music volume, and a mute that silences everything at once.
///
/// Sounds are registered by name with a maker that renders them (see Synth.h); nothing is
/// rendered until a device opens, so headless runs and tests pay nothing for sound. Every request
/// that reaches the mixer is also told to the registered sinks, which is how tests read the
/// timeline of effects without any device.
///
/// The device is SDL's audio, opened only by OpenDevice(), which the windowed run calls once its
/// window is up; tests, headless runs and screenshots never open one. Without a device (none on
/// the machine, or SDL refuses) the service plays silently after one line in the log.
///
/// Bursts: a sound may have a cooldown. The first request plays at once; requests that follow
/// within the cooldown are merged, and when it runs out they play as one voice, louder the more
/// they were and, from `manyFrom` merged requests on, as the sound's `many` variant (a richer
/// sound of many at once). So a thousand deaths in a second are a handful of voices that run
/// together into one rich sound, not a thousand clicks. Merged requests are flushed by Update(),
/// which the world calls at the end of every frame once anything was asked for.
///
/// Main thread only (the mixer itself is shared with the device thread under its own lock).
#include <functional>
#include <string>
#include <string_view>

#include "engine/audio/Mixer.h"

namespace engine {

class Audio {
  public:
    struct SoundDef {
        /// Renders the sound for the device's sample rate.
        std::function<audio::Sound(int sampleRate)> make;
        float gain = 1;
        /// Each play picks a pitch in [1 - jitter, 1 + jitter].
        float pitchJitter = 0.03f;
        /// Seconds after a play during which further requests are merged (0: none are).
        double cooldown = 0;
        /// Registered name of the variant for a merged burst; empty: the sound itself.
        std::string many;
        int manyFrom = 3;
    };

    /// One request that reached the mixer.
    struct Played {
        std::string name;   ///< the name of the sound that sounds (a burst's variant, if any)
        std::string asked;  ///< the name that was asked for
        float gain = 1;
        float pitch = 1;
        int merged = 1;   ///< requests this voice stands for
        double time = 0;  ///< unscaled game seconds
        bool music = false;
    };

    class Sink {
      public:
        virtual ~Sink() = default;
        virtual void OnPlayed(const Played& played) = 0;
    };

    /// Adds or replaces a sound. Cheap until a device is open (then the sound renders at once).
    static void Register(const std::string& name, SoundDef def);
    static bool IsRegistered(std::string_view name);

    /// Plays an effect at `gain` times its own, standing for `count` requests at once (units that
    /// join together: one voice, the burst's variant from `manyFrom` on). Unknown names are told
    /// to the sinks like any other (a device run warns once per unknown name); nothing at all
    /// while muted.
    static void Play(std::string_view name, float gain = 1, int count = 1);
    /// Starts a music loop, fading in; asking again for the music that plays keeps it going.
    static void PlayMusic(std::string_view name);
    static void StopMusic(float fadeSeconds = 0.5f);
    /// The music asked for last, empty after StopMusic.
    static const std::string& CurrentMusic();

    /// Volumes in [0, 1]; defaults: master 1, effects 0.8, music 0.45.
    static void SetMasterVolume(float v);
    static void SetEffectsVolume(float v);
    static void SetMusicVolume(float v);
    static float MasterVolume();
    static float EffectsVolume();
    static float MusicVolume();

    /// Muted: silence within one device buffer, effects asked for meanwhile are dropped, music
    /// goes on underneath so that unmuting picks it up where it is.
    static void SetMuted(bool muted);
    static bool IsMuted();

    /// Plays the merged requests whose cooldown has run out.
    static void Update();

    /// Opens SDL's default output and renders the registered sounds. False (with one info line)
    /// when there is none; the service then stays silent. True at once if already open.
    static bool OpenDevice();
    static void CloseDevice();
    static bool HasDevice();

    static void AddSink(Sink* sink);
    static void RemoveSink(Sink* sink);

    /// Every effect request (a Play call) since the start or the last Reset, played, merged or
    /// dropped.
    static int RequestCount();
    /// Replaces the clock (unscaled game time by default); tests. nullptr restores it.
    static void SetClock(std::function<double()> clock);
    /// Forgets sinks, bursts, music, volumes, mute, the clock and the count; keeps the
    /// registered sounds and the device. Tests.
    static void Reset();

    /// The mixer behind the device; none without one.
    static audio::Mixer* GetMixer();
};

}  // namespace engine
