/*
 * Synthesises every sound of the game from tones, noise and plucks, and registers the recipes with
 * the audio service. Each Make function opens a SynthSound of fixed length in seconds, mixes its
 * layers into it and returns the finished Sound for the given sample rate; all but the music end
 * in Finish. The Add helpers hold a layer pair that a single sound and its "many" cluster share.
 * Install hands each recipe to Add, which stores it both in the Makers map, where Render looks it
 * up, and in the audio service. A layer's start plus its duration has to fit the length given to
 * SynthSound, except in the wrapped music.
 */
#include "game/audio/SoundBank.h"

#include <array>
#include <map>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/audio/Synth.h"

using engine::audio::NoiseDesc;
using engine::audio::Sound;
using engine::audio::SynthSound;
using engine::audio::ToneDesc;
using engine::audio::Wave;

namespace {

// Notes as semitones from A4.
constexpr int A2 = -24, C3 = -21, F2 = -28, G2 = -26, A3 = -12, B3 = -10, C4 = -9, D4 = -7, E4 = -5, F4 = -4,
              Fs4 = -3, G4 = -2, F3 = -16, G3 = -14, C5 = 3, E5 = 7, G5 = 10, B5 = 14, C6 = 15, E6 = 19,
              G6 = 22;

double Hz(int note) {
    return engine::audio::NoteHz(note);
}

/// A plain note: attack, exponential decay, short release.
ToneDesc Note(double start, double seconds, double hz, Wave wave, float gain, double decay) {
    // Only the starting pitch is set; `to` keeps its default here, and Glide is the variant that
    // fills it in.
    ToneDesc t;
    t.start = start;
    t.duration = seconds;
    t.from = hz;
    t.wave = wave;
    t.gain = gain;
    t.decay = decay;
    return t;
}

ToneDesc Glide(double start, double seconds, double from, double to, Wave wave, float gain, double decay) {
    ToneDesc t = Note(start, seconds, from, wave, gain, decay);
    t.to = to;
    return t;
}

NoiseDesc Burst(double start, double seconds, float gain, double lowPass, double decay, std::uint32_t seed) {
    NoiseDesc n;
    n.start = start;
    n.duration = seconds;
    n.gain = gain;
    n.lowPass = lowPass;
    n.decay = decay;
    n.seed = seed;
    return n;
}

/// A cheap deterministic scatter for the clusters.
struct Scatter {
    std::uint32_t s;
    double Next() {  // [0, 1)
        // The unsigned product wraps at 32 bits by design, so the sequence depends only on the
        // seed the struct was made with.
        s = s * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so 8 are dropped. The largest result is
        // (2^24 - 1) / 2^24, hence never 1, and the start times scaled from it stay below their
        // bound.
        return double(s >> 8) / double(1u << 24);
    }
};

// Runs last, after all layers and filters, because the peak has to be measured on the complete
// mix. The layers' gains therefore set their balance against each other, while `peak` sets how
// loud the sound is beside the others: 0.3 for a join, 0.7 for a boss blow.
Sound Finish(SynthSound& s, float peak) {
    return s.Normalize(peak).SoftEdges().Take();
}

// Two notes a fifth apart (C5 = 3, G5 = 10, seven semitones). The second starts 0.02 s before the
// first ends and finishes at 0.06 + 0.16 = 0.22 s, exactly the buffer's length; a quiet octave
// above brightens it.
Sound MakeTap(int rate) {
    SynthSound s(0.22, rate);
    s.Tone(Note(0, 0.08, Hz(C5), Wave::Sine, 0.6f, 0.04));
    s.Tone(Note(0.06, 0.16, Hz(G5), Wave::Sine, 0.6f, 0.06));
    s.Tone(Note(0.06, 0.16, Hz(G5 + 12), Wave::Triangle, 0.12f, 0.04));
    return Finish(s, 0.55f);
}

// A rising major triad, C5, E5, G5, each note doubled an octave up. The last one starts at 0.11 s
// and ends at 0.41 s, just inside the 0.42 s buffer.
Sound MakeGateGood(int rate) {
    SynthSound s(0.42, rate);
    const std::array<int, 3> notes{C6 - 12, E6 - 12, G6 - 12};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        s.Tone(Note(0.055 * double(i), 0.3, Hz(notes[i]), Wave::Triangle, 0.5f, 0.1));
        s.Tone(Note(0.055 * double(i), 0.2, Hz(notes[i] + 12), Wave::Sine, 0.15f, 0.06));
    }
    return Finish(s, 0.5f);
}

// The mirror of the good gate: two square tones step down from E4 to C4, and each also sags in
// pitch, by one and then two semitones. The low-pass takes the edge off the square waves.
Sound MakeGateBad(int rate) {
    SynthSound s(0.42, rate);
    s.Tone(Glide(0, 0.16, Hz(E4), Hz(E4 - 1), Wave::Square, 0.35f, 0.08));
    s.Tone(Glide(0.13, 0.28, Hz(C4), Hz(C4 - 2), Wave::Square, 0.35f, 0.12));
    s.Tone(Note(0.13, 0.28, Hz(C4 - 12), Wave::Sine, 0.3f, 0.12));
    s.LowPass(1800);
    return Finish(s, 0.45f);
}

// One rising blip, up 45% in 0.06 s: from 720 Hz it ends at 1044 Hz. Callers must leave 0.06 s of
// buffer after `at`.
void AddPop(SynthSound& s, double at, double hz, float gain) {
    s.Tone(Glide(at, 0.06, hz, hz * 1.45, Wave::Sine, gain, 0.018));
}

Sound MakeJoin(int rate) {
    SynthSound s(0.07, rate);
    AddPop(s, 0, 720, 0.5f);
    return Finish(s, 0.3f);
}

Sound MakeJoinMany(int rate) {
    SynthSound s(0.34, rate);
    // The fixed seed gives the same cluster on each render. Starts stay under 0.27 s, so the last
    // pop ends before 0.33 s of the 0.34 s buffer; lengthening a pop means widening the buffer or
    // narrowing the spread.
    Scatter r{11};
    for (int i = 0; i < 9; ++i)
        AddPop(s, 0.27 * r.Next(), 560 + 600 * r.Next(), 0.25f + 0.2f * float(r.Next()));
    return Finish(s, 0.4f);
}

// A dull noise tap over a tone that drops to 40% of its pitch, 360 to 144 Hz in MakeDie. It needs
// 0.08 s of buffer after `at`, as the tone outlasts the noise.
void AddThud(SynthSound& s, double at, double hz, float gain, std::uint32_t seed) {
    s.Noise(Burst(at, 0.07, gain * 0.6f, 1600, 0.02, seed));
    s.Tone(Glide(at, 0.08, hz, hz * 0.4, Wave::Sine, gain, 0.025));
}

Sound MakeDie(int rate) {
    SynthSound s(0.09, rate);
    AddThud(s, 0, 360, 0.5f, 3);
    return Finish(s, 0.3f);
}

Sound MakeDieMany(int rate) {
    SynthSound s(0.42, rate);
    // Sixteen thuds start within 0.33 s and end before 0.41 s. Each gets its own noise seed, 100
    // to 115, so that overlapping bursts are not copies of one another.
    Scatter r{23};
    for (int i = 0; i < 16; ++i)
        AddThud(s, 0.33 * r.Next(), 220 + 260 * r.Next(), 0.2f + 0.25f * float(r.Next()), 100u + i);
    // A quiet bed of noise over the whole length joins the separate thuds into one crowd; the
    // slower attack keeps it from adding a hit of its own.
    NoiseDesc wash = Burst(0, 0.42, 0.12f, 900, 0.15, 77);
    wash.attack = 0.04;
    s.Noise(wash);
    return Finish(s, 0.45f);
}

Sound MakeClash(int rate) {
    SynthSound s(0.62, rate);
    // Inharmonic partials ring like struck metal; the low glide gives the impact its weight.
    s.Tone(Note(0, 0.6, 523, Wave::Sine, 0.35f, 0.18));
    s.Tone(Note(0, 0.45, 1231, Wave::Sine, 0.18f, 0.1));
    s.Tone(Note(0, 0.3, 1813, Wave::Sine, 0.1f, 0.06));
    NoiseDesc n = Burst(0, 0.12, 0.5f, 6000, 0.035, 5);
    // Together with the 6000 low-pass this leaves a band of bright noise, clear of the low glide
    // below.
    n.highPass = 1200;
    s.Noise(n);
    s.Tone(Glide(0, 0.25, 120, 55, Wave::Sine, 0.6f, 0.08));
    return Finish(s, 0.55f);
}

// Shorter and brighter than a thud. Both layers last 0.05 s, which is what MakeHitMany's spread of
// 0.2 s leaves room for in its 0.26 s buffer.
void AddHit(SynthSound& s, double at, float gain, std::uint32_t seed) {
    s.Noise(Burst(at, 0.05, gain * 0.7f, 2800, 0.012, seed));
    s.Tone(Glide(at, 0.05, 320, 180, Wave::Sine, gain, 0.015));
}

Sound MakeHit(int rate) {
    SynthSound s(0.06, rate);
    AddHit(s, 0, 0.5f, 9);
    return Finish(s, 0.28f);
}

Sound MakeHitMany(int rate) {
    SynthSound s(0.26, rate);
    Scatter r{31};
    for (int i = 0; i < 7; ++i)
        AddHit(s, 0.2 * r.Next(), 0.25f + 0.2f * float(r.Next()), 200u + i);
    return Finish(s, 0.36f);
}

// Two notes rising a fourth, G4 to C5 (-2 to 3 semitones), the second longer and slightly louder
// so that it sounds like an arrival.
Sound MakeCleared(int rate) {
    SynthSound s(0.36, rate);
    s.Tone(Note(0, 0.14, Hz(G5 - 12), Wave::Triangle, 0.45f, 0.06));
    s.Tone(Note(0.09, 0.26, Hz(C6 - 12), Wave::Triangle, 0.5f, 0.1));
    return Finish(s, 0.4f);
}

Sound MakeCoin(int rate) {
    SynthSound s(0.34, rate);
    // B5 is a short pickup to the longer E6; they overlap by 5 ms, which avoids a gap between
    // them.
    s.Tone(Note(0, 0.075, Hz(B5), Wave::Square, 0.3f, 0));
    s.Tone(Note(0.07, 0.26, Hz(E6), Wave::Square, 0.3f, 0.09));
    s.LowPass(5000);
    return Finish(s, 0.32f);
}

Sound MakeJump(int rate) {
    SynthSound s(0.34, rate);
    ToneDesc up = Glide(0, 0.32, 230, 640, Wave::Triangle, 0.45f, 0.12);
    up.attack = 0.01;
    s.Tone(up);
    NoiseDesc whoosh = Burst(0, 0.32, 0.2f, 700, 0.14, 13);
    // The filter opens from 700 to 3200 while the tone climbs, so noise and pitch rise together.
    whoosh.lowPassTo = 3200;
    whoosh.attack = 0.05;
    s.Noise(whoosh);
    return Finish(s, 0.45f);
}

Sound MakeLand(int rate) {
    SynthSound s(0.3, rate);
    s.Tone(Glide(0, 0.28, 140, 48, Wave::Sine, 0.7f, 0.08));
    s.Noise(Burst(0, 0.12, 0.35f, 700, 0.04, 17));
    return Finish(s, 0.6f);
}

Sound MakeBossRoar(int rate) {
    SynthSound s(0.95, rate);
    ToneDesc growl = Glide(0, 0.92, 82, 62, Wave::Saw, 0.5f, 0.45);
    growl.attack = 0.08;
    growl.release = 0.2;
    growl.vibratoHz = 7;
    growl.vibratoDepth = 0.04;
    s.Tone(growl);
    // Copied only after the envelope and vibrato are set, so both voices swell and waver alike.
    // 123 / 82 and 93 / 62 are both 1.5, which keeps the second voice a fifth above the first at
    // both ends of the glide.
    ToneDesc fifth = growl;
    fifth.from = 123;
    fifth.to = 93;
    fifth.gain = 0.25f;
    s.Tone(fifth);
    NoiseDesc breath = Burst(0, 0.9, 0.25f, 500, 0.4, 19);
    breath.attack = 0.1;
    s.Noise(breath);
    s.LowPass(1400);
    return Finish(s, 0.6f);
}

Sound MakeBossBlow(int rate) {
    SynthSound s(0.45, rate);
    s.Tone(Glide(0, 0.42, 95, 38, Wave::Sine, 0.8f, 0.12));
    NoiseDesc n = Burst(0, 0.3, 0.5f, 1400, 0.07, 21);
    // The filter closes as the noise fades, so the blow starts with a crack and ends as a rumble.
    n.lowPassTo = 250;
    s.Noise(n);
    s.Tone(Glide(0, 0.08, 260, 120, Wave::Triangle, 0.3f, 0.02));
    return Finish(s, 0.7f);
}

Sound MakeMegaBlow(int rate) {
    SynthSound s(0.26, rate);
    s.Tone(Glide(0, 0.22, 210, 85, Wave::Sine, 0.7f, 0.05));
    NoiseDesc n = Burst(0, 0.08, 0.45f, 5000, 0.02, 25);
    n.highPass = 700;
    s.Noise(n);
    s.Tone(Note(0, 0.12, 660, Wave::Triangle, 0.15f, 0.03));
    return Finish(s, 0.6f);
}

Sound MakeBossDown(int rate) {
    SynthSound s(1.1, rate);
    s.Tone(Glide(0, 1.05, 130, 32, Wave::Sine, 0.8f, 0.35));
    NoiseDesc n = Burst(0, 0.9, 0.45f, 900, 0.3, 27);
    n.lowPassTo = 140;
    s.Noise(n);
    // Slides down a fifth, G3 to C3 (-14 to -21), giving the noisy fall a recognisable pitch.
    s.Tone(Glide(0.05, 0.7, Hz(G3), Hz(C3), Wave::Triangle, 0.25f, 0.25));
    return Finish(s, 0.7f);
}

Sound MakeWin(int rate) {
    SynthSound s(1.5, rate);
    const std::array<int, 3> run{C5, E5, G5};
    // The run starts at 0, 0.12 and 0.24 s; its last note rings until 0.44 s, over the chord's
    // entry at 0.4 s. The chord ends at 1.45 s of 1.5.
    for (std::size_t i = 0; i < run.size(); ++i)
        s.Tone(Note(0.12 * double(i), 0.2, Hz(run[i]), Wave::Triangle, 0.45f, 0.08));
    for (int n : {C5, E5, G5, C6}) {
        ToneDesc chord = Note(0.4, 1.05, Hz(n), Wave::Triangle, 0.3f, 0.55);
        chord.release = 0.25;
        chord.vibratoHz = 5;
        chord.vibratoDepth = 0.003;
        s.Tone(chord);
    }
    s.Pluck(0.4, Hz(C4), 0.4f, 1.0, 29);
    return Finish(s, 0.6f);
}

Sound MakeLose(int rate) {
    SynthSound s(1.6, rate);
    const std::array<int, 3> fall{G4, Fs4, F4};
    // Semitone steps every 0.26 s. The final E4 at 0.78 s = 3 * 0.26 is the next step of the same
    // descent, held longer, so changing the spacing means moving it too.
    for (std::size_t i = 0; i < fall.size(); ++i)
        s.Tone(Note(0.26 * double(i), 0.3, Hz(fall[i]), Wave::Triangle, 0.4f, 0.15));
    ToneDesc last = Note(0.78, 0.8, Hz(E4), Wave::Triangle, 0.45f, 0.4);
    last.vibratoHz = 5;
    last.vibratoDepth = 0.008;
    last.release = 0.25;
    s.Tone(last);
    s.Tone(Note(0.78, 0.8, Hz(E4 - 12), Wave::Sine, 0.25f, 0.4));
    s.LowPass(3000);
    return Finish(s, 0.5f);
}

Sound MakeButton(int rate) {
    SynthSound s(0.045, rate);
    s.Tone(Note(0, 0.04, 1250, Wave::Sine, 0.5f, 0.01));
    s.Tone(Note(0, 0.02, 2500, Wave::Sine, 0.1f, 0.005));
    return Finish(s, 0.3f);
}

Sound MakeLevelUp(int rate) {
    SynthSound s(0.7, rate);
    const std::array<int, 5> run{C5, E5, G5, C6, E6};
    for (std::size_t i = 0; i < run.size(); ++i)
        s.Tone(Note(0.055 * double(i), 0.3, Hz(run[i]), Wave::Triangle, 0.4f, 0.1));
    // Enters at 0.22 s together with the fifth note of the run (4 * 0.055) and slides up an octave
    // over it.
    ToneDesc shimmer = Glide(0.22, 0.45, Hz(C6), Hz(C6 + 12), Wave::Sine, 0.12f, 0.15);
    shimmer.vibratoHz = 11;
    shimmer.vibratoDepth = 0.01;
    s.Tone(shimmer);
    return Finish(s, 0.5f);
}

/// Eight seconds at 120 beats a minute over A minor, F, C, G: a soft kick, a triangle bass, a
/// plucked arpeggio, a quiet pad and ticks of noise. Every tail that runs past the end wraps to
/// the start, so the loop has no seam.
Sound MakeMusic(int rate) {
    constexpr double beat = 0.5;
    // Sixteen beats are the four chords times four beats each. Adding a chord means lengthening
    // this as well, or its bar would wrap onto the start.
    SynthSound s(16 * beat, rate);
    struct Chord {
        int bass;
        std::array<int, 3> tones;
    };
    const std::array<Chord, 4> chords{Chord{A2, {A3, C4, E4}}, Chord{F2, {F3, A3, C4}},
                                      Chord{C3, {C4, E4, G4}}, Chord{G2, {G3, B3, D4}}};
    // Ticks and plucks draw from one counter, so no two of them share a noise seed: 12 a bar, 48
    // in the loop.
    std::uint32_t seed = 41;
    for (std::size_t c = 0; c < chords.size(); ++c) {
        const double bar = double(c) * 4 * beat;
        for (int b = 0; b < 4; ++b) {
            const double at = bar + b * beat;
            // The kick falls on the first and third beats, the bass on all four, and the tick
            // halfway between beats.
            if (b % 2 == 0) {
                s.ToneWrapped(Glide(at, 0.18, 110, 45, Wave::Sine, 0.4f, 0.06));
            }
            s.ToneWrapped(Note(at, 0.45, Hz(chords[c].bass), Wave::Triangle, 0.35f, 0.25));
            NoiseDesc tick = Burst(at + beat / 2, 0.04, 0.05f, 8000, 0.012, seed++);
            tick.highPass = 4000;
            s.NoiseWrapped(tick);
        }
        // The arpeggio climbs and falls over the chord an octave up, in eighths.
        const std::array<int, 8> order{0, 1, 2, 1, 0, 1, 2, 1};
        for (int e = 0; e < 8; ++e) {
            // In the first bar, e = 2 picks index 2, E4 = -5, and plays 7, which is E5. The notes
            // at e = 0 and 4 are louder to mark the half bars.
            const int note =
                chords[c].tones[static_cast<std::size_t>(order[static_cast<std::size_t>(e)])] + 12;
            s.PluckWrapped(bar + e * beat / 2, Hz(note), e % 4 == 0 ? 0.2f : 0.14f, 0.6, seed++);
        }
        // The pad holds the chord for the whole bar; its slow attack and release blend one chord
        // into the next.
        for (int note : chords[c].tones) {
            ToneDesc pad = Note(bar, 4 * beat, Hz(note), Wave::Sine, 0.06f, 0);
            pad.attack = 0.35;
            pad.release = 0.4;
            s.ToneWrapped(pad);
        }
    }
    s.LowPass(7000);
    // No soft edges: the loop's ends meet each other, not silence.
    return s.Normalize(0.5f).Take();
}

using Maker = Sound (*)(int);

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other files. std::less<> lets Render search by string_view without building a string.
std::map<std::string, Maker, std::less<>>& Makers() {
    static std::map<std::string, Maker, std::less<>> makers;
    return makers;
}

// `many` names the sound that stands in for a big burst, and `cooldown` goes with it to the audio
// service. Registering a name again replaces its maker in the map.
void Add(std::string_view name, Maker make, float gain = 1, double cooldown = 0, std::string_view many = {},
         float pitchJitter = 0.03f) {
    Makers()[std::string(name)] = make;
    engine::Audio::SoundDef d;
    d.pitchJitter = pitchJitter;
    d.make = make;
    d.gain = gain;
    d.cooldown = cooldown;
    d.many = std::string(many);
    engine::Audio::Register(std::string(name), std::move(d));
}

}  // namespace

void SoundBank::Install() {
    // The flag lives for the whole process, so each level and each Render can call this freely.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    Add(Sounds::Tap, MakeTap);
    Add(Sounds::GateGood, MakeGateGood, 1, 0.1);
    Add(Sounds::GateBad, MakeGateBad, 1, 0.1);
    // Units come and go by the hundred: bursts merge, the big ones into a richer cluster.
    Add(Sounds::Join, MakeJoin, 1, 0.15, Sounds::JoinMany);
    Add(Sounds::JoinMany, MakeJoinMany);
    Add(Sounds::Die, MakeDie, 1, 0.2, Sounds::DieMany);
    Add(Sounds::DieMany, MakeDieMany);
    Add(Sounds::Clash, MakeClash);
    Add(Sounds::Hit, MakeHit, 1, 0.1, Sounds::HitMany);
    Add(Sounds::HitMany, MakeHitMany);
    Add(Sounds::Cleared, MakeCleared);
    Add(Sounds::Coin, MakeCoin, 1, 0.05);
    Add(Sounds::Jump, MakeJump);
    Add(Sounds::Land, MakeLand);
    Add(Sounds::BossRoar, MakeBossRoar);
    Add(Sounds::BossBlow, MakeBossBlow);
    Add(Sounds::MegaBlow, MakeMegaBlow);
    Add(Sounds::BossDown, MakeBossDown);
    Add(Sounds::Win, MakeWin);
    Add(Sounds::Lose, MakeLose);
    Add(Sounds::Button, MakeButton, 1, 0.03);
    Add(Sounds::LevelUp, MakeLevelUp);
    // Jitter is 0 here, unlike the default 0.03, so that the loop plays at its written pitch and
    // tempo.
    Add(Sounds::Music, MakeMusic, 1, 0, {}, 0);
}

Sound SoundBank::Render(std::string_view name, int sampleRate) {
    // Fills the map when nothing has installed the bank yet; this also registers the sounds with
    // the audio service.
    Install();
    auto it = Makers().find(name);
    return it == Makers().end() ? Sound{} : it->second(sampleRate);
}
