/*
 * Sums the playing voices into interleaved stereo and decides when they end. Commands only edit
 * the voice list, the volumes and the mute flag; Mix makes the sound. It resamples and fades the
 * voices of one bus into a scratch buffer, adds that to the output with the bus gain, then applies
 * the master gain and the soft clipper. Fades and natural endings progress only while Mix is being
 * called.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

namespace {
// Non-finite volumes, infinity included, become 0; std::clamp alone would let NaN through into the
// gains.
float Clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
}  // namespace

Mixer::Mixer(int sampleRate, int maxVoices)
    : sampleRate_(std::max(1, sampleRate)), maxVoices_(std::max(1, maxVoices)) {
    voices_.reserve(static_cast<std::size_t>(maxVoices_));
}

float Mixer::SoftClip(float x) {
    const float a = std::fabs(x);
    if (!(a > kClipKnee))  // also lets NaN through as NaN, which Mix never produces
        return x;
    const float span = 1.0f - kClipKnee;
    // The slope is 1 at the knee, so the curve joins the straight part without a corner. For x =
    // 1, span is 0.2, tanh(1) is about 0.76 and the result about 0.95.
    const float y = kClipKnee + span * std::tanh((a - kClipKnee) / span);
    return std::copysign(y, x);
}

std::uint32_t Mixer::Play(const VoiceDesc& desc) {
    if (!desc.sound || desc.sound->samples.empty())
        return 0;
    std::lock_guard lock(mutex_);
    if (static_cast<int>(voices_.size()) >= maxVoices_) {
        // The oldest effect gives way; ids grow, so the smallest id among effects is the oldest.
        auto oldest = voices_.end();
        for (auto it = voices_.begin(); it != voices_.end(); ++it)
            if (it->desc.bus == Bus::Effects && (oldest == voices_.end() || it->id < oldest->id))
                oldest = it;
        // Every slot holds music, so the new voice is refused, whichever bus it is for.
        if (oldest == voices_.end())
            return 0;
        voices_.erase(oldest);
    }
    Voice v;
    v.id = ++nextId_;
    // Id 0 tells the caller that nothing was started, so the counter skips it when it wraps.
    if (v.id == 0)  // after four billion voices
        v.id = ++nextId_;
    v.desc = desc;
    const float pitch = std::isfinite(desc.pitch) ? std::clamp(desc.pitch, 0.125f, 8.0f) : 1.0f;
    // A 24000 Hz sound at pitch 2 in a 48000 Hz mixer advances exactly 1 sample per frame.
    v.step = double(pitch) * desc.sound->sampleRate / sampleRate_;
    if (desc.fadeIn > 0) {
        v.envelope = 0;
        v.envelopeStep = 1.0f / (desc.fadeIn * sampleRate_);
    }
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void Mixer::Stop(std::uint32_t id, float fadeSeconds) {
    std::lock_guard lock(mutex_);
    for (auto it = voices_.begin(); it != voices_.end(); ++it) {
        if (it->id != id)
            continue;
        if (fadeSeconds <= 0) {
            voices_.erase(it);
        } else {
            it->stopping = true;
            // Sized from the current envelope, so a voice caught at 0.5 in its fade-in still takes
            // the whole of fadeSeconds to reach zero.
            it->envelopeStep = -std::max(it->envelope, 1e-6f) / (fadeSeconds * sampleRate_);
        }
        return;
    }
}

void Mixer::StopBus(Bus bus, float fadeSeconds) {
    // Ids are gathered first because Stop locks the same non-recursive mutex and may erase from
    // voices_. A voice that ends in between is simply not found.
    std::vector<std::uint32_t> ids;
    {
        std::lock_guard lock(mutex_);
        for (const Voice& v : voices_)
            if (v.desc.bus == bus)
                ids.push_back(v.id);
    }
    for (std::uint32_t id : ids)
        Stop(id, fadeSeconds);
}

bool Mixer::IsPlaying(std::uint32_t id) const {
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
}

int Mixer::ActiveVoices() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(voices_.size());
}

void Mixer::SetMasterVolume(float v) {
    std::lock_guard lock(mutex_);
    master_ = Clamp01(v);
}

void Mixer::SetBusVolume(Bus bus, float v) {
    std::lock_guard lock(mutex_);
    bus_[static_cast<int>(bus)] = Clamp01(v);
}

void Mixer::SetMuted(bool muted) {
    std::lock_guard lock(mutex_);
    muted_ = muted;
}

// Takes no lock: Mix calls it with mutex_ already held. Muting leaves master_ alone, so unmuting
// returns to the same volume.
float Mixer::EffectiveMaster() const {
    return muted_ ? 0.0f : master_;
}

void Mixer::Mix(float* out, int frames) {
    if (frames <= 0)
        return;
    const std::size_t n = static_cast<std::size_t>(frames) * 2;
    std::fill(out, out + n, 0.0f);
    std::lock_guard lock(mutex_);
    scratch_.assign(n, 0.0f);

    for (int b = 0; b < 2; ++b) {
        const Bus bus = static_cast<Bus>(b);
        std::fill(scratch_.begin(), scratch_.end(), 0.0f);
        bool any = false;
        for (Voice& v : voices_) {
            if (v.desc.bus != bus)
                continue;
            any = true;
            const std::vector<float>& s = v.desc.sound->samples;
            const double size = double(s.size());
            const float left = v.desc.gain * std::min(1.0f, 1.0f - v.desc.pan);
            const float right = v.desc.gain * std::min(1.0f, 1.0f + v.desc.pan);
            for (int f = 0; f < frames; ++f) {
                if (v.position >= size) {
                    if (!v.desc.loop)
                        break;
                    // fmod keeps the fraction past the end, so the loop stays in time: with 100
                    // samples, 101.5 becomes 1.5.
                    v.position = std::fmod(v.position, size);
                }
                const std::size_t i = static_cast<std::size_t>(v.position);
                const float frac = float(v.position - double(i));
                // The sample after the last is the first again for a loop, silence otherwise.
                const float next = i + 1 < s.size() ? s[i + 1] : (v.desc.loop ? s[0] : 0.0f);
                float x = s[i] + (next - s[i]) * frac;
                if (v.envelopeStep != 0) {
                    v.envelope = std::clamp(v.envelope + v.envelopeStep, 0.0f, 1.0f);
                    if (v.envelope >= 1.0f && !v.stopping)
                        v.envelopeStep = 0;
                }
                x *= v.envelope;
                scratch_[2 * f] += x * left;
                scratch_[2 * f + 1] += x * right;
                v.position += v.step;
            }
        }
        // The bus gain ramps from where the last buffer ended to the value asked for now.
        const float target = bus_[b];
        // A negative value means no buffer was mixed yet, so there is no ramp. The target is
        // stored even for a bus without voices, or a later voice would ramp from an outdated gain.
        const float from = lastBus_[b] < 0 ? target : lastBus_[b];
        lastBus_[b] = target;
        if (!any)
            continue;
        for (int f = 0; f < frames; ++f) {
            // Counting from f + 1 lands the last frame on the target: 1 to 0 over 4 frames gives
            // 0.75, 0.5, 0.25, 0.
            const float g = from + (target - from) * float(f + 1) / float(frames);
            out[2 * f] += scratch_[2 * f] * g;
            out[2 * f + 1] += scratch_[2 * f + 1] * g;
        }
    }

    const float target = EffectiveMaster();
    const float from = lastMaster_ < 0 ? target : lastMaster_;
    lastMaster_ = target;
    for (int f = 0; f < frames; ++f) {
        const float g = from + (target - from) * float(f + 1) / float(frames);
        out[2 * f] = SoftClip(out[2 * f] * g);
        out[2 * f + 1] = SoftClip(out[2 * f + 1] * g);
    }

    // Here a looping voice goes only once its fade-out has reached zero; any other also goes when
    // its position passes the end.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) {
                                     const bool ended =
                                         !v.desc.loop && v.position >= double(v.desc.sound->samples.size());
                                     const bool faded = v.stopping && v.envelope <= 0.0f;
                                     return ended || faded;
                                 }),
                  voices_.end());
}

}  // namespace engine::audio
