#include "engine/audio/Audio.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#else
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

#if defined(__EMSCRIPTEN__)
// The page's audio node: pulls `frames` stereo frames from the mixer into `buffer` for each block
// the browser asks for, and resumes the context at the player's first press or key.
// clang-format off
EM_JS(void, StartWebAudioNode, (int frames, float* buffer), {
    const ctx = Module.swlAudio;
    const node = ctx.createScriptProcessor(frames, 0, 2);
    node.onaudioprocess = (e) => {
        Module._swl_audio_mix(buffer, frames);
        const mixed = HEAPF32.subarray(buffer >> 2, (buffer >> 2) + frames * 2);
        const left = e.outputBuffer.getChannelData(0);
        const right = e.outputBuffer.getChannelData(1);
        for (let i = 0; i < frames; ++i) {
            left[i] = mixed[2 * i];
            right[i] = mixed[2 * i + 1];
        }
    };
    node.connect(ctx.destination);
    Module.swlAudioNode = node;
    const resume = () => {
        if (ctx.state !== 'running') ctx.resume().catch(() => {});
    };
    for (const type of ['pointerdown', 'touchend', 'mousedown', 'keydown'])
        document.addEventListener(type, resume, {capture: true});
});
// clang-format on
#endif

namespace engine {

namespace {

constexpr float kDefaultMaster = 1.0f;
constexpr float kDefaultEffects = 0.8f;
constexpr float kDefaultMusic = 0.45f;
constexpr float kMusicFadeIn = 1.0f;

struct Burst {
    double quietAt = -1e300;  ///< the cooldown runs out at this time
    int pending = 0;
    float gain = 0;  ///< largest gain asked for among the pending requests
};

struct State {
    std::map<std::string, Audio::SoundDef, std::less<>> defs;
    std::map<std::string, std::shared_ptr<const audio::Sound>, std::less<>> rendered;
    std::map<std::string, Burst, std::less<>> bursts;
    std::set<std::string, std::less<>> warned;
    std::vector<Audio::Sink*> sinks;
    std::function<double()> clock;
    std::minstd_rand random{0x5EEDu};
    std::string music;
    std::uint32_t musicVoice = 0;
    float master = kDefaultMaster, effects = kDefaultEffects, musicVolume = kDefaultMusic;
    bool muted = false;
    int requests = 0;

    std::uint32_t device = 0;  // SDL's device id; in the browser 1 while Web Audio plays
    std::unique_ptr<audio::Mixer> mixer;
};

State& S() {
    static State s;
    return s;
}

/// Flushes merged requests at the end of every frame of the world that asked for sound.
class AudioFrame : public EngineSystem {
  public:
    void OnEndOfFrame() override { Audio::Update(); }
    int Order() const override { return 1000; }
};

double Now() {
    State& s = S();
    if (s.clock)
        return s.clock();
    return Time::UnscaledTime();
}

void EnsureFrameHook() {
    if (World* w = World::Current())
        w->GetSystem<AudioFrame>();
}

void ApplyVolumes() {
    State& s = S();
    if (!s.mixer)
        return;
    s.mixer->SetMasterVolume(s.master);
    s.mixer->SetBusVolume(audio::Bus::Effects, s.effects);
    s.mixer->SetBusVolume(audio::Bus::Music, s.musicVolume);
    s.mixer->SetMuted(s.muted);
}

std::shared_ptr<const audio::Sound> Rendered(std::string_view name) {
    State& s = S();
    auto it = s.rendered.find(name);
    if (it != s.rendered.end())
        return it->second;
    if (s.device != 0 && s.warned.emplace(name).second)
        Log::Warningf("Audio: no sound is registered as '{}'", name);
    return nullptr;
}

void Render(const std::string& name, const Audio::SoundDef& def) {
    State& s = S();
    if (!s.mixer || !def.make)
        return;
    auto sound = std::make_shared<audio::Sound>(def.make(s.mixer->SampleRate()));
    s.rendered[name] = std::move(sound);
}

void Tell(const Audio::Played& p) {
    // Copied: a sink may remove itself.
    const std::vector<Audio::Sink*> sinks = S().sinks;
    for (Audio::Sink* sink : sinks)
        sink->OnPlayed(p);
}

/// One voice for `merged` requests of `name`.
void PlayVoice(const std::string& name, float gain, int merged, double now) {
    State& s = S();
    const Audio::SoundDef* def = nullptr;
    if (auto it = s.defs.find(name); it != s.defs.end())
        def = &it->second;

    Audio::Played p;
    p.asked = name;
    p.name = name;
    p.merged = merged;
    p.time = now;
    if (def && merged >= def->manyFrom && !def->many.empty())
        p.name = def->many;
    const Audio::SoundDef* voiced = def;
    if (p.name != name)
        if (auto it = s.defs.find(p.name); it != s.defs.end())
            voiced = &it->second;
    // Louder with the size of the burst, but a thousand are not a thousand times as loud.
    const float swell = std::min(1.6f, 1.0f + 0.2f * std::log2(float(std::max(1, merged))));
    p.gain = gain * (voiced ? voiced->gain : 1.0f) * swell;
    const float jitter = voiced ? std::clamp(voiced->pitchJitter, 0.0f, 0.5f) : 0.0f;
    p.pitch =
        jitter > 0 ? std::uniform_real_distribution<float>(1.0f - jitter, 1.0f + jitter)(s.random) : 1.0f;

    if (s.mixer)
        if (auto sound = Rendered(p.name)) {
            audio::VoiceDesc v;
            v.sound = std::move(sound);
            v.gain = p.gain;
            v.pitch = p.pitch;
            v.bus = audio::Bus::Effects;
            s.mixer->Play(v);
        }
    Tell(p);
}

void StartMusicVoice() {
    State& s = S();
    if (!s.mixer || s.music.empty())
        return;
    if (auto sound = Rendered(s.music)) {
        audio::VoiceDesc v;
        v.sound = std::move(sound);
        v.loop = true;
        v.bus = audio::Bus::Music;
        v.fadeIn = kMusicFadeIn;
        if (auto it = s.defs.find(s.music); it != s.defs.end())
            v.gain = it->second.gain;
        s.musicVoice = s.mixer->Play(v);
    }
}

#if !defined(__EMSCRIPTEN__)
/// ALSA's library writes its own diagnostics straight to stderr while SDL probes for a device; on
/// a machine without sound that is a screenful of noise before the one line that matters. They
/// are held back for the probe only (main thread, at start-up: nothing else is writing then).
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

void SDLCALL DeviceCallback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<audio::Mixer*>(user);
    mixer->Mix(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
}
#endif

}  // namespace

void Audio::Register(const std::string& name, SoundDef def) {
    State& s = S();
    s.rendered.erase(name);
    auto& stored = s.defs[name] = std::move(def);
    Render(name, stored);
}

bool Audio::IsRegistered(std::string_view name) {
    return S().defs.find(name) != S().defs.end();
}

void Audio::Play(std::string_view name, float gain, int count) {
    State& s = S();
    ++s.requests;
    if (s.muted || count <= 0)
        return;
    EnsureFrameHook();
    const double now = Now();
    double cooldown = 0;
    if (auto it = s.defs.find(name); it != s.defs.end())
        cooldown = it->second.cooldown;
    if (cooldown <= 0) {
        PlayVoice(std::string(name), gain, count, now);
        return;
    }
    auto it = s.bursts.find(name);
    if (it == s.bursts.end())
        it = s.bursts.emplace(std::string(name), Burst{}).first;
    Burst& b = it->second;
    if (now >= b.quietAt && b.pending == 0) {
        b.quietAt = now + cooldown;
        PlayVoice(it->first, gain, count, now);
        return;
    }
    // Saturated: a burst's size only shapes its loudness, which stops growing long before.
    b.pending = static_cast<int>(std::min<long long>(1 << 30, static_cast<long long>(b.pending) + count));
    b.gain = std::max(b.gain, gain);
}

void Audio::Update() {
    State& s = S();
    if (s.bursts.empty())
        return;
    const double now = Now();
    for (auto& [name, b] : s.bursts) {
        if (b.pending == 0 || now < b.quietAt)
            continue;
        const int merged = b.pending;
        const float gain = b.gain;
        b.pending = 0;
        b.gain = 0;
        if (auto it = s.defs.find(name); it != s.defs.end())
            b.quietAt = now + it->second.cooldown;
        if (!s.muted)
            PlayVoice(name, gain, merged, now);
    }
}

void Audio::PlayMusic(std::string_view name) {
    State& s = S();
    if (s.music == name && (!s.mixer || s.mixer->IsPlaying(s.musicVoice)))
        return;
    if (s.mixer && s.musicVoice)
        s.mixer->Stop(s.musicVoice, 0.3f);
    s.music = std::string(name);
    s.musicVoice = 0;
    StartMusicVoice();
    Played p;
    p.name = p.asked = s.music;
    p.time = Now();
    p.music = true;
    if (auto it = s.defs.find(s.music); it != s.defs.end())
        p.gain = it->second.gain;
    Tell(p);
}

void Audio::StopMusic(float fadeSeconds) {
    State& s = S();
    if (s.mixer && s.musicVoice)
        s.mixer->Stop(s.musicVoice, fadeSeconds);
    s.musicVoice = 0;
    s.music.clear();
}

const std::string& Audio::CurrentMusic() {
    return S().music;
}

void Audio::SetMasterVolume(float v) {
    S().master = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    ApplyVolumes();
}
void Audio::SetEffectsVolume(float v) {
    S().effects = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    ApplyVolumes();
}
void Audio::SetMusicVolume(float v) {
    S().musicVolume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    ApplyVolumes();
}
float Audio::MasterVolume() {
    return S().master;
}
float Audio::EffectsVolume() {
    return S().effects;
}
float Audio::MusicVolume() {
    return S().musicVolume;
}

void Audio::SetMuted(bool muted) {
    State& s = S();
    s.muted = muted;
    if (muted)
        for (auto& [name, b] : s.bursts) {
            b.pending = 0;
            b.gain = 0;
        }
    ApplyVolumes();
}

bool Audio::IsMuted() {
    return S().muted;
}

#if defined(__EMSCRIPTEN__)
// The browser's sound: a Web Audio processing node asks the same mixer for interleaved stereo
// blocks on the page's thread. Browsers keep audio suspended until the player first touches the
// page, so the context is resumed at the first press or key.
namespace {
constexpr int kWebBlock = 1024;
float g_webBlock[kWebBlock * 2];

}  // namespace

bool Audio::OpenDevice() {
    State& s = S();
    if (s.device != 0)
        return true;
    const int rate = EM_ASM_INT({
        const Ctx = window.AudioContext || window.webkitAudioContext;
        if (!Ctx)
            return 0;
        try {
            const ctx = new Ctx();
            Module.swlAudio = ctx;
            return ctx.sampleRate | 0;
        } catch (e) {
            return 0;
        }
    });
    if (rate <= 0) {
        Log::Info("Audio: this browser offers no Web Audio; playing silently");
        return false;
    }
    s.mixer = std::make_unique<audio::Mixer>(rate);
    s.device = 1;
    for (const auto& [name, def] : s.defs)
        Render(name, def);
    ApplyVolumes();
    StartMusicVoice();
    StartWebAudioNode(kWebBlock, g_webBlock);
    Log::Infof("Audio: Web Audio at {} Hz, {} sounds rendered", rate, s.rendered.size());
    return true;
}

void Audio::CloseDevice() {
    State& s = S();
    if (s.device == 0)
        return;
    EM_ASM({
        if (Module.swlAudioNode)
            Module.swlAudioNode.disconnect();
        if (Module.swlAudio)
            Module.swlAudio.close();
        Module.swlAudioNode = Module.swlAudio = null;
    });
    s.device = 0;
    s.mixer.reset();
    s.rendered.clear();
    s.musicVoice = 0;
}
#else
bool Audio::OpenDevice() {
    State& s = S();
    if (s.device != 0)
        return true;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;  // about 10 ms: a tap is heard as it lands
    want.callback = DeviceCallback;
    // The mixer lives before the device so that the callback never sees it missing; its rate is
    // fixed here and SDL converts if the hardware wants another.
    auto mixer = std::make_unique<audio::Mixer>(want.freq);
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    SDL_AudioDeviceID dev = 0;
    std::string why;
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
        } else {
            dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (dev == 0) {
                why = SDL_GetError();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
    }
    if (dev == 0) {
        Log::Infof("Audio: no sound device ({}); playing silently", why);
        return false;
    }
    s.mixer = std::move(mixer);
    s.device = dev;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [name, def] : s.defs)
        Render(name, def);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ApplyVolumes();
    StartMusicVoice();
    SDL_PauseAudioDevice(dev, 0);
    const char* driver = SDL_GetCurrentAudioDriver();
    // Sounds registered later (a scene's first frame, usually) render as they register.
    if (s.rendered.empty())
        Log::Infof("Audio: {} at {} Hz", driver ? driver : "?", have.freq);
    else
        Log::Infof("Audio: {} at {} Hz, {} sounds rendered in {:.0f} ms", driver ? driver : "?", have.freq,
                   s.rendered.size(), ms);
    return true;
}

void Audio::CloseDevice() {
    State& s = S();
    if (s.device == 0)
        return;
    SDL_CloseAudioDevice(s.device);  // waits for a running callback to return
    s.device = 0;
    s.mixer.reset();
    s.rendered.clear();
    s.musicVoice = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
#endif

bool Audio::HasDevice() {
    return S().device != 0;
}

void Audio::AddSink(Sink* sink) {
    if (sink)
        S().sinks.push_back(sink);
}

void Audio::RemoveSink(Sink* sink) {
    auto& v = S().sinks;
    v.erase(std::remove(v.begin(), v.end(), sink), v.end());
}

int Audio::RequestCount() {
    return S().requests;
}

void Audio::SetClock(std::function<double()> clock) {
    S().clock = std::move(clock);
}

void Audio::Reset() {
    State& s = S();
    s.sinks.clear();
    s.bursts.clear();
    s.clock = nullptr;
    s.random.seed(0x5EEDu);
    StopMusic(0);
    s.master = kDefaultMaster;
    s.effects = kDefaultEffects;
    s.musicVolume = kDefaultMusic;
    s.muted = false;
    s.requests = 0;
    ApplyVolumes();
}

audio::Mixer* Audio::GetMixer() {
    return S().mixer.get();
}

}  // namespace engine

#if defined(__EMSCRIPTEN__)
// Called by the page's audio node for each block: silence while no mixer runs.
extern "C" EMSCRIPTEN_KEEPALIVE void swl_audio_mix(float* out, int frames) {
    if (engine::audio::Mixer* mixer = engine::Audio::GetMixer())
        mixer->Mix(out, frames);
    else
        std::fill(out, out + 2 * frames, 0.0f);
}
#endif
