#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::audio {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kMaxPartials = 24;

std::size_t Frames(double seconds, int rate) {
    return seconds > 0 ? static_cast<std::size_t>(std::ceil(seconds * rate)) : 0;
}

/// xorshift32: the noise must be the same on every machine and every run.
struct Noise32 {
    std::uint32_t s;
    explicit Noise32(std::uint32_t seed) : s(seed ? seed : 0x9E3779B9u) {}
    float Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return float(s) / 2147483648.0f - 1.0f;
    }
};

double OnePole(double hz, int rate) {
    return 1.0 - std::exp(-kTwoPi * std::max(1.0, hz) / rate);
}

float Envelope(double t, double duration, double attack, double decay, double release) {
    double g = attack > 0 && t < attack ? t / attack : 1.0;
    if (decay > 0 && t > attack)
        g *= std::exp(-(t - attack) / decay);
    if (release > 0 && t > duration - release)
        g *= std::max(0.0, (duration - t) / release);
    return float(g);
}

/// One period of the wave at phase `p` (radians), with the partials below `limit` Hz.
double WaveAt(Wave w, double p, double hz, double limit) {
    if (w == Wave::Sine)
        return std::sin(p);
    double sum = 0;
    for (int k = 1; k <= kMaxPartials && k * hz < limit; ++k) {
        switch (w) {
            case Wave::Triangle:
                if (k % 2 == 1)
                    sum += (((k - 1) / 2) % 2 == 0 ? 1.0 : -1.0) * std::sin(k * p) / (double(k) * k);
                break;
            case Wave::Square:
                if (k % 2 == 1)
                    sum += std::sin(k * p) / k;
                break;
            case Wave::Saw:
                sum += (k % 2 == 1 ? 1.0 : -1.0) * std::sin(k * p) / k;
                break;
            case Wave::Sine:
                break;
        }
    }
    switch (w) {
        case Wave::Triangle:
            return sum * 8.0 / (std::numbers::pi * std::numbers::pi);
        case Wave::Square:
            return sum * 4.0 / std::numbers::pi;
        case Wave::Saw:
            return sum * 2.0 / std::numbers::pi;
        case Wave::Sine:
            break;
    }
    return sum;
}

Sound RenderTone(const ToneDesc& d, int rate) {
    Sound s;
    s.sampleRate = rate;
    s.samples.resize(Frames(d.duration, rate));
    const double limit = std::min(SynthSound::kBrightnessLimit, 0.45 * rate);
    const double ratio = d.to > 0 && d.from > 0 ? d.to / d.from : 1.0;
    double phase = 0;
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const double t = double(i) / rate;
        double hz = d.from * std::pow(ratio, d.duration > 0 ? t / d.duration : 0.0);
        if (d.vibratoHz > 0)
            hz *= 1.0 + d.vibratoDepth * std::sin(kTwoPi * d.vibratoHz * t);
        const double x = WaveAt(d.wave, phase, hz, limit);
        s.samples[i] = float(x) * d.gain * Envelope(t, d.duration, d.attack, d.decay, d.release);
        phase = std::fmod(phase + kTwoPi * hz / rate, kTwoPi);
    }
    return s;
}

Sound RenderNoise(const NoiseDesc& d, int rate) {
    Sound s;
    s.sampleRate = rate;
    s.samples.resize(Frames(d.duration, rate));
    Noise32 rng(d.seed);
    double lp = 0, hp = 0;
    const double aHp = d.highPass > 0 ? OnePole(d.highPass, rate) : 0;
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const double t = double(i) / rate;
        double corner = d.lowPass;
        if (d.lowPassTo > 0 && d.duration > 0)
            corner = d.lowPass * std::pow(d.lowPassTo / d.lowPass, t / d.duration);
        lp += OnePole(corner, rate) * (rng.Next() - lp);
        double x = lp;
        if (d.highPass > 0) {
            hp += aHp * (x - hp);
            x -= hp;
        }
        s.samples[i] = float(x) * d.gain * Envelope(t, d.duration, d.attack, d.decay, d.release);
    }
    return s;
}

Sound RenderPluck(double hz, float gain, double seconds, std::uint32_t seed, int rate) {
    Sound s;
    s.sampleRate = rate;
    s.samples.resize(Frames(seconds, rate));
    const std::size_t period = std::max<std::size_t>(2, static_cast<std::size_t>(std::lround(rate / hz)));
    std::vector<double> line(period);
    Noise32 rng(seed);
    // A softened burst: plucked with the flesh of the finger, not a plectrum.
    double lp = 0;
    for (double& v : line) {
        lp += 0.5 * (rng.Next() - lp);
        v = lp;
    }
    // Loses 60 dB over `seconds`.
    const double loss = std::pow(10.0, -3.0 / (std::max(0.05, seconds) * hz));
    std::size_t at = 0;
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const std::size_t next = (at + 1) % period;
        const double out = line[at];
        line[at] = loss * 0.5 * (line[at] + line[next]);
        at = next;
        const double t = double(i) / rate;
        s.samples[i] = float(out) * gain * 2.0f * Envelope(t, seconds, 0.001, 0, 0.02);
    }
    return s;
}

}  // namespace

double NoteHz(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

SynthSound::SynthSound(double seconds, int sampleRate) {
    sound_.sampleRate = std::max(1, sampleRate);
    sound_.samples.assign(Frames(seconds, sound_.sampleRate), 0.0f);
}

SynthSound& SynthSound::Add(const Sound& other, double offset, float gain, bool wrap) {
    std::vector<float>& dst = sound_.samples;
    if (dst.empty())
        return *this;
    const long long start = std::llround(offset * sound_.sampleRate);
    for (std::size_t i = 0; i < other.samples.size(); ++i) {
        long long j = start + static_cast<long long>(i);
        if (wrap)
            j = ((j % static_cast<long long>(dst.size())) + static_cast<long long>(dst.size())) %
                static_cast<long long>(dst.size());
        else if (j < 0 || j >= static_cast<long long>(dst.size()))
            continue;
        dst[static_cast<std::size_t>(j)] += other.samples[i] * gain;
    }
    return *this;
}

SynthSound& SynthSound::Tone(const ToneDesc& d) {
    return Add(RenderTone(d, sound_.sampleRate), d.start, 1.0f);
}

SynthSound& SynthSound::ToneWrapped(const ToneDesc& d) {
    return Add(RenderTone(d, sound_.sampleRate), d.start, 1.0f, true);
}

SynthSound& SynthSound::Noise(const NoiseDesc& d) {
    return Add(RenderNoise(d, sound_.sampleRate), d.start, 1.0f);
}

SynthSound& SynthSound::NoiseWrapped(const NoiseDesc& d) {
    return Add(RenderNoise(d, sound_.sampleRate), d.start, 1.0f, true);
}

SynthSound& SynthSound::Pluck(double start, double hz, float gain, double seconds, std::uint32_t seed) {
    return Add(RenderPluck(hz, gain, seconds, seed, sound_.sampleRate), start, 1.0f);
}

SynthSound& SynthSound::PluckWrapped(double start, double hz, float gain, double seconds,
                                     std::uint32_t seed) {
    return Add(RenderPluck(hz, gain, seconds, seed, sound_.sampleRate), start, 1.0f, true);
}

SynthSound& SynthSound::LowPass(double hz) {
    const double a = OnePole(hz, sound_.sampleRate);
    double y = 0;
    for (float& x : sound_.samples) {
        y += a * (x - y);
        x = float(y);
    }
    return *this;
}

SynthSound& SynthSound::Normalize(float peak) {
    float m = 0;
    for (float x : sound_.samples)
        m = std::max(m, std::fabs(x));
    if (m > 0)
        for (float& x : sound_.samples)
            x *= peak / m;
    return *this;
}

SynthSound& SynthSound::SoftEdges(double seconds) {
    std::vector<float>& s = sound_.samples;
    const std::size_t n = std::min(s.size() / 2, Frames(seconds, sound_.sampleRate));
    for (std::size_t i = 0; i < n; ++i) {
        const float g = float(i) / float(n);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
    return *this;
}

}  // namespace engine::audio
