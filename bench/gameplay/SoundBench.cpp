// The game's sounds: rendering the whole bank (what a windowed run pays once when its device
// opens) and mixing one device buffer of a busy moment (what the device thread pays every
// 10.7 ms). The mix's counter "cpu_per_audio_s" is the time it takes per second of sound made.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/audio/Mixer.h"
#include "game/audio/SoundBank.h"

namespace {

const char* const kAll[] = {"tap",      "gate_good", "gate_bad",  "join",      "join_many", "die",
                            "die_many", "clash",     "hit",       "hit_many",  "cleared",   "coin",
                            "jump",     "land",      "boss_roar", "boss_blow", "mega_blow", "boss_down",
                            "win",      "lose",      "button",    "levelup",   "music"};

void BM_RenderSoundBank(benchmark::State& state) {
    for (auto _ : state)
        for (const char* name : kAll)
            benchmark::DoNotOptimize(SoundBank::Render(name, 48000));
}

void BM_MixBuffer(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    constexpr int kFrames = 512;
    engine::audio::Mixer mixer(48000, voices + 1);
    auto music = std::make_shared<engine::audio::Sound>(SoundBank::Render("music", 48000));
    auto hit = std::make_shared<engine::audio::Sound>(SoundBank::Render("die_many", 48000));
    engine::audio::VoiceDesc m;
    m.sound = music;
    m.loop = true;
    m.bus = engine::audio::Bus::Music;
    mixer.Play(m);
    std::vector<float> out(2 * kFrames);
    for (auto _ : state) {
        state.PauseTiming();
        // Keep the effects playing, each a little detuned, as a crowd fight sounds.
        while (mixer.ActiveVoices() < voices + 1) {
            engine::audio::VoiceDesc v;
            v.sound = hit;
            v.pitch = 0.97f + 0.002f * static_cast<float>(mixer.ActiveVoices());
            mixer.Play(v);
        }
        state.ResumeTiming();
        mixer.Mix(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["cpu_per_audio_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / 48000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_RenderSoundBank)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixBuffer)->Arg(4)->Arg(31)->Unit(benchmark::kMicrosecond);
