/*
 * Renders tones, filtered noise and plucked strings as mono samples and layers them into one sound
 * whose length is fixed at construction. Each layer is rendered at the sound's own rate with its
 * gain and envelope applied, then Add mixes it in at its start time, either cut at the end or
 * wrapped round to the beginning. The filter, normalizing and edge fades rework whatever has been
 * added so far, so the order of calls changes the result. Noise comes from seeds, so equal calls
 * repeat the same samples.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::audio {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kMaxPartials = 24;

// Rounds up, so a partial frame still gets a sample: 0.25 s at 11025 Hz is 2756.25, giving 2757.
// Zero, negative and NaN lengths give none.
std::size_t Frames(double seconds, int rate) {
    return seconds > 0 ? static_cast<std::size_t>(std::ceil(seconds * rate)) : 0;
}

/// xorshift32: the noise must be the same on every machine and every run.
struct Noise32 {
    std::uint32_t s;
    // A state of 0 would stay 0 for good under the shifts and xors, so a zero seed is replaced.
    explicit Noise32(std::uint32_t seed) : s(seed ? seed : 0x9E3779B9u) {}
    float Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Maps the 32-bit state onto [-1, 1]; a state of 2^31 gives 0.
        return float(s) / 2147483648.0f - 1.0f;
    }
};

// The share of the remaining distance a one-pole low-pass covers per sample: 1000 Hz at 48000
// gives about 0.123. The 1 Hz floor keeps it above zero, so the filter still moves.
double OnePole(double hz, int rate) {
    return 1.0 - std::exp(-kTwoPi * std::max(1.0, hz) / rate);
}

/// Attack, exponential decay and release, stepped sample by sample (the decay by one multiply).
class Envelope {
  public:
    // `decay` is a time constant: the gain falls to about 0.37 after that many seconds. At 0 or
    // less the factor is 1 and the level holds.
    Envelope(double duration, double attack, double decay, double release, int rate)
        : duration_(duration),
          attack_(attack),
          release_(release),
          dt_(1.0 / rate),
          fall_(decay > 0 ? std::exp(-1.0 / (decay * rate)) : 1.0) {}
    /// The gain at the next sample.
    float Next() {
        const double t = t_;
        t_ += dt_;
        double g = attack_ > 0 && t < attack_ ? t / attack_ : 1.0;
        // The decay starts only after the attack has peaked, so a long attack still reaches full
        // gain.
        if (t > attack_) {
            g *= decayed_;
            decayed_ *= fall_;
        }
        // The release multiplies the decay instead of replacing it. With a duration of 1 and a
        // release of 0.2, the factor at 0.9 s is 0.5; the clamp stops rounding in t from turning
        // the gain negative.
        if (release_ > 0 && t > duration_ - release_)
            g *= std::max(0.0, (duration_ - t) / release_);
        return float(g);
    }

  private:
    double duration_, attack_, release_, dt_, fall_;
    double t_ = 0;
    double decayed_ = 1;
};

/// The wave at the phase whose sine and cosine are `s1` and `c1`, from its partials below `limit`
/// Hz. The partials' sines follow by the recurrence sin((k+1)p) = 2 cos p sin(kp) - sin((k-1)p).
double WaveAt(Wave w, double s1, double c1, double hz, double limit) {
    if (w == Wave::Sine)
        return s1;
    // A triangle's partials fall by the square of their number: past the ninth (-38 dB) none is heard.
    const int most = w == Wave::Triangle ? 9 : kMaxPartials;
    // A 440 Hz tone with a limit of 5000 Hz gets 11 partials. At least one is kept, so a tone
    // above the limit still sounds, as a sine.
    const int partials = std::min(most, std::max(1, int(limit / std::max(1.0, hz))));
    const double twoCos = 2.0 * c1;
    double prev = 0, cur = s1, sum = 0;
    for (int k = 1; k <= partials; ++k) {
        switch (w) {
            case Wave::Triangle:
                // Odd partials with alternating signs: 1, -1/9, 1/25 and so on.
                if (k % 2 == 1)
                    sum += (((k - 1) / 2) % 2 == 0 ? 1.0 : -1.0) * cur / (double(k) * k);
                break;
            case Wave::Square:
                if (k % 2 == 1)
                    sum += cur / k;
                break;
            case Wave::Saw:
                sum += (k % 2 == 1 ? 1.0 : -1.0) * cur / k;
                break;
            case Wave::Sine:
                break;
        }
        const double next = twoCos * cur - prev;
        prev = cur;
        cur = next;
    }
    // Fourier scale factors that bring the complete series to a peak of 1. A cut-off series can
    // differ: a square reduced to one partial peaks at 4/pi, about 1.27.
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
    // Staying under 0.45 of the rate keeps added partials below half the rate, where they would
    // fold back as false pitches.
    const double limit = std::min(SynthSound::kBrightnessLimit, 0.45 * rate);
    // If either end is not positive there is no glide and the tone stays at `from`.
    const double ratio = d.to > 0 && d.from > 0 ? d.to / d.from : 1.0;
    // The glide is exponential: one constant factor per sample.
    const double glide = s.samples.empty() ? 1.0 : std::pow(ratio, 1.0 / double(s.samples.size()));
    Envelope env(d.duration, d.attack, d.decay, d.release, rate);
    // The phase turns as a unit phasor; its step is set anew every kBlock samples, which follows a
    // glide or a vibrato far closer than an ear can tell and saves a sine and a cosine per sample.
    constexpr std::size_t kBlock = 16;
    double base = d.from, hz = d.from;
    double zr = 1, zi = 0, rr = 1, ri = 0;
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        if (i % kBlock == 0) {
            hz = base;
            // Vibrato scales a copy of `base`, so it never builds up in the glide.
            if (d.vibratoHz > 0)
                hz *= 1.0 + d.vibratoDepth * std::sin(kTwoPi * d.vibratoHz * double(i) / rate);
            const double step = kTwoPi * hz / rate;
            rr = std::cos(step);
            ri = std::sin(step);
            // Rounding in the repeated rotation slowly changes the phasor's length, and with it
            // the loudness; this pulls it back to 1.
            const double norm = 1.0 / std::sqrt(zr * zr + zi * zi);
            zr *= norm;
            zi *= norm;
        }
        s.samples[i] = float(WaveAt(d.wave, zi, zr, hz, limit)) * d.gain * env.Next();
        // The old zr is still needed for zi, so the new one waits in nr.
        const double nr = zr * rr - zi * ri;
        zi = zr * ri + zi * rr;
        zr = nr;
        base *= glide;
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
    Envelope env(d.duration, d.attack, d.decay, d.release, rate);
    const double glide = d.lowPassTo > 0 && d.lowPass > 0 && !s.samples.empty()
                             ? std::pow(d.lowPassTo / d.lowPass, 1.0 / double(s.samples.size()))
                             : 1.0;
    double corner = d.lowPass;
    double aLp = OnePole(corner, rate);
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        // A gliding corner is recomputed every 32 samples: finer steps are not heard.
        if (glide != 1.0 && i % 32 == 0)
            aLp = OnePole(corner, rate);
        // The corner moves every sample though its coefficient is refreshed less often, so the
        // glide still ends on time.
        corner *= glide;
        lp += aLp * (rng.Next() - lp);
        double x = lp;
        if (d.highPass > 0) {
            // The high-pass is a second low-pass whose output is subtracted, leaving what is above
            // its corner.
            hp += aHp * (x - hp);
            x -= hp;
        }
        s.samples[i] = float(x) * d.gain * env.Next();
    }
    return s;
}

Sound RenderPluck(double hz, float gain, double seconds, std::uint32_t seed, int rate) {
    Sound s;
    s.sampleRate = rate;
    s.samples.resize(Frames(seconds, rate));
    // One turn of the delay line is one period: 440 Hz at 48000 gives 109 samples. `hz` must be
    // above zero.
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
    Envelope env(seconds, 0.001, 0, 0.02, rate);
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const std::size_t next = (at + 1) % period;
        const double out = line[at];
        // Averaging neighbours damps high partials faster than low ones, so the note darkens as it
        // rings.
        line[at] = loss * 0.5 * (line[at] + line[next]);
        at = next;
        s.samples[i] = float(out) * gain * 2.0f * env.Next();
    }
    return s;
}

}  // namespace

// 12 gives 880 Hz and -9 gives middle C, about 261.6 Hz.
double NoteHz(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

SynthSound::SynthSound(double seconds, int sampleRate) {
    sound_.sampleRate = std::max(1, sampleRate);
    sound_.samples.assign(Frames(seconds, sound_.sampleRate), 0.0f);
}

// Samples are added one for one without resampling, so `other` must have this sound's rate.
// Unwrapped, whatever falls before the start or past the end is dropped.
SynthSound& SynthSound::Add(const Sound& other, double offset, float gain, bool wrap) {
    std::vector<float>& dst = sound_.samples;
    if (dst.empty())
        return *this;
    const long long size = static_cast<long long>(dst.size());
    long long j = std::llround(offset * sound_.sampleRate);
    // C++ remainders keep the sign, hence the second step: -3 in a size of 10 becomes 7.
    if (wrap)
        j = ((j % size) + size) % size;
    for (float x : other.samples) {
        if (wrap && j == size)
            j = 0;
        if (j >= 0 && j < size)
            dst[static_cast<std::size_t>(j)] += x * gain;
        ++j;
    }
    return *this;
}

SynthSound& SynthSound::Tone(const ToneDesc& d) {
    return Add(RenderTone(d, sound_.sampleRate), d.start, 1.0f);
}

// For loops: a tail that runs past the end continues at the beginning, so it is not cut at the
// seam.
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

// Scales up as well as down: a loudest sample of 2 with a peak of 0.5 multiplies everything by
// 0.25. Silence is left alone, which avoids dividing by zero.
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
    // At most half the sound, so the two ramps never overlap. With n = 4 the gains from either
    // edge inward are 0, 0.25, 0.5 and 0.75.
    const std::size_t n = std::min(s.size() / 2, Frames(seconds, sound_.sampleRate));
    for (std::size_t i = 0; i < n; ++i) {
        const float g = float(i) / float(n);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
    return *this;
}

}  // namespace engine::audio
