#pragma once
/// The software mixer behind the audio service: voices of mono sample buffers, each with its own
/// gain, pitch (playback rate) and pan, summed into an interleaved stereo float buffer, scaled by
/// the volume of the voice's bus (effects or music) and by the master volume, and finally passed
/// through a soft clipper so that a pile of loud voices saturates instead of wrapping or cracking.
///
/// Threading: the device's callback thread calls Mix while the main thread starts and stops
/// voices and changes volumes; one mutex guards the voice list and the volumes, held for the
/// length of one Mix call (a few hundred microseconds at most) or one command.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace engine::audio {

/// A mono sound, samples in [-1, 1].
struct Sound {
    std::vector<float> samples;
    int sampleRate = 48000;
    /// Seconds of sound.
    double Length() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }
};

enum class Bus { Effects = 0, Music = 1 };

/// What one voice plays, and how.
struct VoiceDesc {
    std::shared_ptr<const Sound> sound;
    float gain = 1;
    /// Playback rate: 2 plays an octave up and half as long.
    float pitch = 1;
    /// -1 full left, 0 centre (both channels at full gain), 1 full right.
    float pan = 0;
    bool loop = false;
    Bus bus = Bus::Effects;
    /// Seconds over which the voice rises from silence (music fades in; effects start at once).
    float fadeIn = 0;
};

class Mixer {
  public:
    /// `sampleRate`: the output's rate; `maxVoices`: the most voices that sound at once (when
    /// full, a new effect replaces the oldest effect; music voices are never replaced).
    explicit Mixer(int sampleRate = 48000, int maxVoices = 32);

    /// Starts a voice; returns its id (0 when the description has no samples).
    std::uint32_t Play(const VoiceDesc& desc);
    /// Stops a voice, at once or fading out over `fadeSeconds`. Unknown ids are ignored.
    void Stop(std::uint32_t id, float fadeSeconds = 0);
    /// Stops every voice of a bus.
    void StopBus(Bus bus, float fadeSeconds = 0);
    /// True while the voice still sounds.
    bool IsPlaying(std::uint32_t id) const;
    int ActiveVoices() const;

    /// Volumes in [0, 1] (values outside are clamped). A change takes effect at the next Mix,
    /// ramped across that one buffer so that it does not click.
    void SetMasterVolume(float v);
    void SetBusVolume(Bus bus, float v);
    /// Muted output is silence; voices go on playing (music keeps its place) underneath.
    void SetMuted(bool muted);

    /// Overwrites `out` with `frames` stereo frames (2 * frames floats, left first).
    void Mix(float* out, int frames);

    int SampleRate() const { return sampleRate_; }

    /// The output stage: linear up to kClipKnee, then bending smoothly toward 1 (never reaching
    /// past it); odd, so negative samples mirror positive ones.
    static float SoftClip(float x);
    static constexpr float kClipKnee = 0.8f;

  private:
    struct Voice {
        std::uint32_t id = 0;
        VoiceDesc desc;
        double position = 0;  ///< in samples of the sound
        double step = 1;      ///< samples of the sound per output frame
        float envelope = 1;   ///< fade gain
        float envelopeStep = 0;
        bool stopping = false;
    };

    float EffectiveMaster() const;

    const int sampleRate_;
    const int maxVoices_;
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::uint32_t nextId_ = 0;
    float master_ = 1;
    float bus_[2] = {1, 1};
    bool muted_ = false;
    // Gains applied at the end of the previous buffer, the start of the next ramp.
    float lastMaster_ = -1;
    float lastBus_[2] = {-1, -1};
    std::vector<float> scratch_;
};

}  // namespace engine::audio
