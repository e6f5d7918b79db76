// Cost of the audio mixer: mixing 16 playing, resampled sources for one
// second of output, and one spectrum of the output.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/audio/null/null_mixer.h"
#include "engine/audio/openal/openal_mixer.h"

namespace {

using engine::AudioMixer;
using engine::kMixChannels;
using engine::kMixRate;

std::unique_ptr<AudioMixer> OpenAlOrNull(benchmark::State& state) {
  try {
    return engine::CreateOpenAlMixer();
  } catch (const engine::AudioBackendError& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

// 16 looping voices: clips at 44.1 and 48 kHz, mono and stereo, pitches
// from 0.8 to 1.25, so that every one is resampled.
void StartSixteenVoices(AudioMixer& mixer) {
  for (int i = 0; i < 16; ++i) {
    const auto voice = mixer.CreateVoice();
    mixer.SetClip(voice, engine::MakeToneClip("tone", 200.0 + 97.0 * i, 1.5, 0.05f,
                                              i % 2 ? 44100 : 48000, 1 + i % 2));
    mixer.SetPitch(voice, 0.8f + 0.03f * static_cast<float>(i));
    mixer.SetVolume(voice, 0.5f);
    mixer.SetLoop(voice, true);
    mixer.Play(voice);
  }
}

// One iteration is one second of audio, so the inverted rate counter reads
// CPU seconds per second of audio: the fraction of real time mixing takes
// (the audio thread's share of one core).
void MixOneSecond(benchmark::State& state, AudioMixer& mixer) {
  const int block = static_cast<int>(state.range(0));
  std::vector<float> buffer(static_cast<std::size_t>(block) * kMixChannels);
  for (auto _ : state) {
    for (int done = 0; done < kMixRate; done += block) {
      mixer.Render(buffer.data(), std::min(block, kMixRate - done));
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  // Printed as a time: "2.5ms" is 2.5 ms of CPU per second of audio, a
  // fraction of 0.0025.
  state.counters["realtime_fraction"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_OpenAlMix16Sources(benchmark::State& state) {
  auto mixer = OpenAlOrNull(state);
  if (!mixer) return;
  StartSixteenVoices(*mixer);
  MixOneSecond(state, *mixer);
}
// 512: the SDL device's block; 800: one 60 Hz frame in the headless host.
BENCHMARK(BM_OpenAlMix16Sources)->Arg(256)->Arg(512)->Arg(800)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_NullMix16Sources(benchmark::State& state) {
  auto mixer = engine::CreateNullMixer();
  StartSixteenVoices(*mixer);
  MixOneSecond(state, *mixer);
}
BENCHMARK(BM_NullMix16Sources)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_GetSpectrum(benchmark::State& state) {
  auto mixer = OpenAlOrNull(state);
  if (!mixer) return;
  StartSixteenVoices(*mixer);
  std::vector<float> buffer(800 * kMixChannels);
  mixer->Render(buffer.data(), 800);
  std::array<float, engine::kSpectrumBins> spectrum{};
  for (auto _ : state) {
    mixer->GetSpectrum(spectrum);
    benchmark::DoNotOptimize(spectrum.data());
  }
}
BENCHMARK(BM_GetSpectrum);

}  // namespace

BENCHMARK_MAIN();
