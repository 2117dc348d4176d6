// The audio service without a device: the mixer on plain buffers, the synthesiser's building
// blocks, bursts and the mute, read through a recording sink.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"

using namespace engine;
using audio::Bus;
using audio::Mixer;
using audio::Sound;
using audio::VoiceDesc;

namespace {

std::shared_ptr<const Sound> Constant(float value, std::size_t frames, int rate = 48000) {
    auto s = std::make_shared<Sound>();
    s->samples.assign(frames, value);
    s->sampleRate = rate;
    return s;
}

VoiceDesc Voice(std::shared_ptr<const Sound> s, float gain = 1, Bus bus = Bus::Effects, float pan = 0) {
    VoiceDesc v;
    v.sound = std::move(s);
    v.gain = gain;
    v.bus = bus;
    v.pan = pan;
    return v;
}

std::vector<float> MixFrames(Mixer& m, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2, 123.0f);
    m.Mix(out.data(), frames);
    return out;
}

struct Recorder : Audio::Sink {
    std::vector<Audio::Played> played;
    void OnPlayed(const Audio::Played& p) override { played.push_back(p); }
    int Merged(const std::string& asked) const {
        int n = 0;
        for (const auto& p : played)
            if (p.asked == asked)
                n += p.merged;
        return n;
    }
};

class AudioService : public testing::Test {
  protected:
    AudioService() {
        Audio::Reset();
        Audio::SetClock([this] { return now; });
        Audio::AddSink(&rec);
    }
    ~AudioService() override { Audio::Reset(); }

    static void Define(const std::string& name, double cooldown, std::string many = {},
                       float jitter = 0.03f) {
        Audio::SoundDef d;
        d.make = [](int rate) {
            audio::SynthSound s(0.05, rate);
            s.Tone({});
            return s.Take();
        };
        d.cooldown = cooldown;
        d.many = std::move(many);
        d.pitchJitter = jitter;
        Audio::Register(name, std::move(d));
    }

    double now = 10;
    Recorder rec;
};

}  // namespace

TEST(Mixer, SumsVoicesThroughBusAndMasterVolumes) {
    Mixer m(48000, 8);
    m.Play(Voice(Constant(0.25f, 64), 1.0f));
    m.Play(Voice(Constant(0.125f, 64), 0.5f));                    // 0.0625
    m.Play(Voice(Constant(0.2f, 64), 1.0f, Bus::Music));          // music bus
    m.Play(Voice(Constant(0.1f, 64), 1.0f, Bus::Effects, 1.0f));  // right only
    m.SetBusVolume(Bus::Music, 0.5f);
    m.SetMasterVolume(0.5f);
    const std::vector<float> out = MixFrames(m, 16);
    for (int f = 0; f < 16; ++f) {
        EXPECT_FLOAT_EQ(out[2 * f], 0.5f * (0.25f + 0.0625f + 0.5f * 0.2f)) << f;
        EXPECT_FLOAT_EQ(out[2 * f + 1], 0.5f * (0.25f + 0.0625f + 0.5f * 0.2f + 0.1f)) << f;
    }
}

TEST(Mixer, ClipsSoftlyAndNeverPastFullScale) {
    // The clipper itself: linear below the knee, bounded, odd and rising.
    const std::vector<float> xs{0.0f, 0.3f, Mixer::kClipKnee, 0.9f, 1.0f, 1.5f, 4.0f, 100.0f};
    float last = -1;
    for (float x : xs) {
        const float y = Mixer::SoftClip(x);
        if (x <= Mixer::kClipKnee)
            EXPECT_FLOAT_EQ(y, x);
        else
            EXPECT_LT(y, x);
        EXPECT_LE(y, 1.0f);
        EXPECT_GE(y, last);
        EXPECT_FLOAT_EQ(Mixer::SoftClip(-x), -y);
        last = y;
    }
    EXPECT_NEAR(Mixer::SoftClip(Mixer::kClipKnee + 1e-4f), Mixer::kClipKnee + 1e-4f, 1e-5f);  // no kink

    // On a buffer: eight loud voices saturate instead of summing to 7.2; one bends a little.
    Mixer pile(48000, 16);
    for (int i = 0; i < 8; ++i)
        pile.Play(Voice(Constant(0.9f, 32)));
    for (float s : MixFrames(pile, 32)) {
        EXPECT_LE(s, 1.0f);
        EXPECT_GT(s, 0.99f);
    }
    Mixer one(48000, 16);
    one.Play(Voice(Constant(-0.9f, 32)));
    for (float s : MixFrames(one, 32)) {
        EXPECT_LT(s, -Mixer::kClipKnee);
        EXPECT_GT(s, -0.9f);
    }
}

TEST(Mixer, VoicesEndLoopAndGiveWay) {
    Mixer m(48000, 2);
    const std::uint32_t once = m.Play(Voice(Constant(0.5f, 10)));
    VoiceDesc looped = Voice(Constant(0.25f, 10), 1.0f, Bus::Music);
    looped.loop = true;
    const std::uint32_t loop = m.Play(looped);
    std::vector<float> out = MixFrames(m, 8);
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    out = MixFrames(m, 8);  // the one-shot ends within this buffer, the loop goes on
    EXPECT_FALSE(m.IsPlaying(once));
    EXPECT_TRUE(m.IsPlaying(loop));
    EXPECT_FLOAT_EQ(out[14], 0.25f);

    // Full: a new effect replaces the oldest effect, never the music.
    const std::uint32_t a = m.Play(Voice(Constant(0.1f, 100)));
    const std::uint32_t b = m.Play(Voice(Constant(0.1f, 100)));
    EXPECT_EQ(m.ActiveVoices(), 2);
    EXPECT_TRUE(m.IsPlaying(loop));
    EXPECT_FALSE(m.IsPlaying(a));
    EXPECT_TRUE(m.IsPlaying(b));

    // Pitch 2 plays twice as fast: 40 samples are gone after 20 frames.
    Mixer fast(48000, 4);
    VoiceDesc up = Voice(Constant(0.5f, 40));
    up.pitch = 2;
    const std::uint32_t id = fast.Play(up);
    MixFrames(fast, 19);
    EXPECT_TRUE(fast.IsPlaying(id));
    MixFrames(fast, 1);
    EXPECT_FALSE(fast.IsPlaying(id));
}

TEST(Mixer, MuteSilencesWithinOneBufferAndKeepsTheMusicsPlace) {
    Mixer m(48000, 4);
    VoiceDesc music = Voice(Constant(0.5f, 1000), 1.0f, Bus::Music);
    music.loop = true;
    const std::uint32_t id = m.Play(music);
    MixFrames(m, 64);
    m.SetMuted(true);
    std::vector<float> ramp = MixFrames(m, 64);
    EXPECT_GT(ramp[0], 0.0f);  // ramped, not cut: no click
    EXPECT_FLOAT_EQ(ramp[126], 0.0f);
    for (float s : MixFrames(m, 64))
        EXPECT_EQ(s, 0.0f);
    EXPECT_TRUE(m.IsPlaying(id));
    m.SetMuted(false);
    MixFrames(m, 64);
    EXPECT_FLOAT_EQ(MixFrames(m, 64)[0], 0.5f);

    // A fade-out stops the voice once it reaches silence.
    m.Stop(id, 64.0f / 48000.0f);
    MixFrames(m, 80);
    EXPECT_FALSE(m.IsPlaying(id));
}

TEST(Synth, BuildingBlocksMakeWhatTheySay) {
    // A 1 kHz sine over 0.1 s crosses zero upward about 100 times.
    audio::SynthSound s(0.1, 48000);
    audio::ToneDesc t;
    t.duration = 0.1;
    t.from = 1000;
    t.attack = 0;
    t.release = 0;
    s.Tone(t);
    const auto& x = s.Get().samples;
    int ups = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        ups += x[i - 1] < 0 && x[i] >= 0;
    EXPECT_NEAR(ups, 100, 1);

    s.Normalize(0.5f).SoftEdges(0.005);
    float peak = 0;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 1e-4f);
    EXPECT_EQ(x.front(), 0.0f);
    EXPECT_NEAR(x.back(), 0.0f, 1e-3f);

    // Noise repeats by seed; a note whose tail runs past the end of a loop continues at its start.
    audio::NoiseDesc n;
    audio::SynthSound a(0.05), b(0.05), c(0.05);
    a.Noise(n);
    b.Noise(n);
    n.seed = 2;
    c.Noise(n);
    EXPECT_EQ(a.Get().samples, b.Get().samples);
    EXPECT_NE(a.Get().samples, c.Get().samples);
    audio::SynthSound loop(0.1);
    audio::ToneDesc tail;
    tail.start = 0.08;
    tail.duration = 0.05;
    loop.ToneWrapped(tail);
    const auto& l = loop.Get().samples;
    const double early = std::accumulate(l.begin(), l.begin() + 1200, 0.0,
                                         [](double acc, float v) { return acc + std::fabs(v); });
    EXPECT_GT(early, 1.0);
}

TEST_F(AudioService, EffectsPlayWithALittlePitchAndTheirGain) {
    Define("blip", 0, {}, 0.05f);
    for (int i = 0; i < 50; ++i)
        Audio::Play("blip", 0.5f);
    ASSERT_EQ(rec.played.size(), 50u);
    float lo = 2, hi = 0;
    for (const auto& p : rec.played) {
        EXPECT_EQ(p.name, "blip");
        EXPECT_FLOAT_EQ(p.gain, 0.5f);
        lo = std::min(lo, p.pitch);
        hi = std::max(hi, p.pitch);
    }
    EXPECT_GE(lo, 0.95f);
    EXPECT_LE(hi, 1.05f);
    EXPECT_GT(hi - lo, 0.03f);  // not one machine
    EXPECT_EQ(Audio::RequestCount(), 50);
}

TEST_F(AudioService, AThousandDeathsInASecondAreAFewRichVoices) {
    Define("thud", 0.25, "thud_crowd");
    Define("thud_crowd", 0);
    // One request a millisecond for a second, the frames flushing at 60 Hz.
    double nextFrame = now;
    const double start = now;
    for (int i = 0; i < 1000; ++i) {
        now = start + i * 0.001;
        Audio::Play("thud");
        if (now >= nextFrame) {
            Audio::Update();
            nextFrame += 1.0 / 60.0;
        }
    }
    now = start + 1.3;
    Audio::Update();
    EXPECT_EQ(rec.Merged("thud"), 1000);  // every death is in some voice
    EXPECT_LE(rec.played.size(), 6u);
    EXPECT_GE(rec.played.size(), 4u);
    EXPECT_EQ(rec.played.front().name, "thud");  // the first is heard at once, alone
    EXPECT_EQ(rec.played.front().merged, 1);
    EXPECT_DOUBLE_EQ(rec.played.front().time, start);
    for (std::size_t i = 1; i < rec.played.size(); ++i) {
        EXPECT_EQ(rec.played[i].name, "thud_crowd");
        EXPECT_GT(rec.played[i].gain, 1.0f);  // louder for the many...
        EXPECT_LE(rec.played[i].gain, 2.0f);  // ...but not a thousand times
        EXPECT_GE(rec.played[i].time - rec.played[i - 1].time, 0.25 - 1e-9);
    }

    // Requests that stand for many at once are one voice of the burst's variant at once.
    rec.played.clear();
    now += 5;
    Audio::Play("thud", 1, 40);
    ASSERT_EQ(rec.played.size(), 1u);
    EXPECT_EQ(rec.played[0].name, "thud_crowd");
    EXPECT_EQ(rec.played[0].merged, 40);

    // After a quiet spell a single request is heard at once again.
    rec.played.clear();
    now += 5;
    Audio::Play("thud");
    ASSERT_EQ(rec.played.size(), 1u);
    EXPECT_EQ(rec.played[0].merged, 1);
}

TEST_F(AudioService, MuteDropsEffectsAndBurstsButKeepsTheMusic) {
    Define("thud", 0.25);
    Define("loop", 0);
    Audio::Play("thud");
    Audio::Play("thud");  // pending in the burst
    Audio::SetMuted(true);
    Audio::Play("thud");
    now += 1;
    Audio::Update();
    Audio::PlayMusic("loop");
    EXPECT_EQ(Audio::RequestCount(), 3);
    ASSERT_EQ(rec.played.size(), 2u);  // the first thud, before the mute, and the music
    EXPECT_TRUE(rec.played[1].music);
    EXPECT_EQ(Audio::CurrentMusic(), "loop");
    Audio::SetMuted(false);
    Audio::PlayMusic("loop");  // already playing: not restarted
    EXPECT_EQ(rec.played.size(), 2u);
    Audio::Play("thud");
    EXPECT_EQ(rec.played.size(), 3u);
}

TEST_F(AudioService, NothingOpensADeviceUnlessAsked) {
    Define("blip", 0);
    Audio::Play("blip");
    Audio::PlayMusic("blip");
    Audio::Play("no-such-sound");  // told to the sinks like any other, nothing to render
    Audio::Update();
    EXPECT_FALSE(Audio::HasDevice());
    EXPECT_EQ(Audio::GetMixer(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(rec.played.size(), 3u);
}

TEST_F(AudioService, VolumesAreClamped) {
    Audio::SetMasterVolume(2);
    Audio::SetEffectsVolume(-1);
    Audio::SetMusicVolume(std::nanf(""));
    EXPECT_EQ(Audio::MasterVolume(), 1.0f);
    EXPECT_EQ(Audio::EffectsVolume(), 0.0f);
    EXPECT_EQ(Audio::MusicVolume(), 0.0f);
    Audio::Reset();
    EXPECT_EQ(Audio::MasterVolume(), 1.0f);
    EXPECT_FLOAT_EQ(Audio::EffectsVolume(), 0.8f);
}

TEST_F(AudioService, WithoutADeviceTheRunIsSilentAfterOneLine) {
    // A driver that does not exist stands for a machine without sound.
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Define("blip", 0);
    {
        LogCapture log;
        Log::SetEcho(false);
        EXPECT_FALSE(Audio::OpenDevice());
        Audio::Play("blip");
        Audio::PlayMusic("blip");
        Audio::Update();
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].level, LogLevel::Info);
        EXPECT_NE(log.Entries()[0].message.find("playing silently"), std::string::npos);
        Log::SetEcho(true);
    }
    EXPECT_FALSE(Audio::HasDevice());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(rec.played.size(), 2u);  // the requests still reach the sinks
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}
