#pragma once
/// Small building blocks for sounds made in code: tones with pitch glides and envelopes, filtered
/// noise, plucked strings, and the finishing steps (filter, normalise, soften the edges). Sounds are
/// rendered once, at start-up, into mono buffers for the mixer.
///
/// Waves are additive and stop below kBrightnessLimit, so a square or a saw is mellow by
/// construction: nothing aliases and nothing shrill wears the ear over a hundred plays.
#include <cstdint>

#include "engine/audio/Mixer.h"

namespace engine::audio {

enum class Wave { Sine, Triangle, Square, Saw };

/// One note: a wave gliding from `from` to `to` Hz (exponentially, as the ear hears pitch), under
/// an attack / exponential decay / release envelope.
struct ToneDesc {
    double start = 0;  ///< seconds into the sound
    double duration = 0.2;
    double from = 440;
    double to = 0;  ///< 0: no glide
    Wave wave = Wave::Sine;
    float gain = 0.5f;
    double attack = 0.004;
    /// Time constant of the exponential decay after the attack; 0 holds the level.
    double decay = 0;
    /// Linear fade to silence at the end of the note.
    double release = 0.02;
    double vibratoHz = 0;
    /// Vibrato depth as a ratio of the frequency (0.01 is about a sixth of a semitone).
    double vibratoDepth = 0;
};

/// Noise shaped by a band (one-pole low-pass, optional one-pole high-pass) and the same envelope.
struct NoiseDesc {
    double start = 0;
    double duration = 0.1;
    float gain = 0.3f;
    double attack = 0.002;
    double decay = 0.05;
    double release = 0.01;
    double lowPass = 4000;  ///< Hz
    double highPass = 0;    ///< Hz, 0 for none
    /// The low-pass corner glides to this value over the noise (0: fixed).
    double lowPassTo = 0;
    std::uint32_t seed = 1;
};

class SynthSound {
  public:
    static constexpr double kBrightnessLimit = 9000;  ///< Hz; no partial above

    explicit SynthSound(double seconds, int sampleRate = 48000);

    SynthSound& Tone(const ToneDesc& d);
    SynthSound& Noise(const NoiseDesc& d);
    /// A plucked string (Karplus-Strong): warm, decaying, never the same twice at another seed.
    SynthSound& Pluck(double start, double hz, float gain, double seconds, std::uint32_t seed = 7);
    /// One-pole low-pass over the whole sound.
    SynthSound& LowPass(double hz);
    /// Scales so that the largest sample is `peak`.
    SynthSound& Normalize(float peak);
    /// Short fades at both ends so that the sound starts and stops at zero.
    SynthSound& SoftEdges(double seconds = 0.003);
    /// Adds another sound at `offset` seconds; with `wrap` what runs past the end continues at
    /// the start (for loops).
    SynthSound& Add(const Sound& other, double offset, float gain, bool wrap = false);

    /// Adds a tone whose tail past the end wraps to the start (for loops).
    SynthSound& ToneWrapped(const ToneDesc& d);
    SynthSound& PluckWrapped(double start, double hz, float gain, double seconds, std::uint32_t seed = 7);
    SynthSound& NoiseWrapped(const NoiseDesc& d);

    const Sound& Get() const { return sound_; }
    Sound Take() { return std::move(sound_); }

  private:
    Sound sound_;
};

/// Frequency of a note by its distance in semitones from A4 (440 Hz).
double NoteHz(int semitonesFromA4);

}  // namespace engine::audio
