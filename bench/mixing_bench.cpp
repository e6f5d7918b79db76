// Cost of the whole app on the virtual clock (300 frames per second, the
// real OpenAL mixer rendering every frame) while the audio manager's
// entries sound: none, every sound entry looping with all four tracks, and
// the same with the two fades running. One iteration is one virtual second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/app_runtime.h"
#include "app/audio/audio_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/headless_host.h"

namespace {

enum class Load { kSilent, kEverything, kEverythingFading };

void AppSecond(benchmark::State& state, Load load) {
  app::AppRuntime runtime;
  app::AppOptions options;
  options.headless = true;
  options.load_user_settings = false;
  std::string error;
  if (!runtime.Init(options, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  engine::HeadlessHost host(runtime.world(), engine::FrameStep{1, 300}, runtime.mixer());
  runtime.BuildScene();
  host.RunUntil(1'000'000'000);
  app::AudioManager* manager = app::AudioManager::instance.Get();
  if (!manager) {
    state.SkipWithError("no audio manager");
    return;
  }
  if (load != Load::kSilent) {
    for (const auto& entry : manager->audioFiles) {
      entry->source->SetLoop(true);
      manager->Play(entry->audioName);
    }
    for (const auto& entry : manager->musicFiles) manager->PlayMusic(entry->audioName);
  }
  std::int64_t now = host.now_ns();
  int second = 0;
  for (auto _ : state) {
    if (load == Load::kEverythingFading) {
      // A fade of each direction per second, each 0.4 s with its closing wait.
      const std::string track = "music" + std::to_string(second++ % 4);
      manager->FadeOut(track, 0.4f);
      manager->FadeIn(track, 1, 0.4f);
    }
    now += 1'000'000'000;
    host.RunUntil(now);
  }
  state.counters["voices"] = static_cast<double>(runtime.mixer()->SourcesInUse());
  // Printed as a time: CPU per virtual second, a fraction of real time.
  state.counters["realtime_fraction"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AppSecondSilent(benchmark::State& state) { AppSecond(state, Load::kSilent); }
void BM_AppSecondEveryEntrySounding(benchmark::State& state) { AppSecond(state, Load::kEverything); }
void BM_AppSecondEveryEntrySoundingWithFades(benchmark::State& state) { AppSecond(state, Load::kEverythingFading); }

BENCHMARK(BM_AppSecondSilent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppSecondEveryEntrySounding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppSecondEveryEntrySoundingWithFades)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
