// Steady-state frame cost of the real app on its translator screen: the app
// built as the window runs it (AppRuntime, BuildScene), stepped at 60 frames
// a second on the virtual clock past its start-up (12 s), and drawn with the
// software renderer into memory at the window's size, 540 x 960.
//
//   TranslatorDraw/idle|held   drawing alone (timed by hand around the draw;
//                              the world's frame runs untimed in between); a
//                              frame like the last one is not drawn again
//   TranslatorRedraw/idle      drawing the whole frame all the same (what a
//                              frame costs when something changed)
//   TranslatorStep/idle|held   the world's frame alone (audio mixed for it)
//   TranslatorFrame/idle|held  the world's frame and the draw
//
// "held": the record button is pressed at 12 s and stays down, so the
// visualizer's bars jump every frame. Set TRANSLATOR_BENCH_SHOTS=DIR to
// write the last frame of each case as a PNG there.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/app_runtime.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/host/headless_host.h"
#include "engine/host/scenario.h"
#include "engine/host/screenshot.h"

namespace {

constexpr std::int64_t kStartNs = 12'000'000'000;  // past the loading sequence
constexpr std::int64_t kFrameNs = 16'666'667;      // 1/60 s
constexpr int kWidth = 540;
constexpr int kHeight = 960;

// The app on its translator screen at 12 s; the record button held when
// asked. Aborts when the app cannot start: there is nothing to measure.
class TranslatorScreen {
public:
  explicit TranslatorScreen(bool held) : view_(kWidth, kHeight) {
    app::AppOptions options;
    options.headless = true;
    options.load_user_settings = false;
    std::string error;
    if (!runtime_.Init(options, &error)) {
      std::fprintf(stderr, "translator_frame_bench: %s\n", error.c_str());
      std::abort();
    }
    host_ = std::make_unique<engine::HeadlessHost>(runtime_.world(), engine::FrameStep{1, 60}, runtime_.mixer());
    runtime_.BuildScene();
    host_->RunUntil(kStartNs);
    if (held) {
      auto press = engine::ParseScenario("at 12.02 press @APPManager.recbutton\n", "bench", &error);
      if (!press || host_->Run(*press) != 0) {
        std::fprintf(stderr, "translator_frame_bench: cannot hold the record button: %s\n", error.c_str());
        std::abort();
      }
    }
    view_.Draw(runtime_.world());  // fonts and textures are loaded by the first draw
  }

  bool valid() const { return view_.IsValid(); }
  const std::string& error() const { return view_.error(); }

  void Step() { host_->RunUntil(host_->now_ns() + kFrameNs); }
  void Draw() { view_.Draw(runtime_.world()); }
  void Redraw() { view_.Redraw(runtime_.world(), engine::Time::timeNs()); }
  int Culled() const { return view_.CulledDraws(); }
  int DrawCalls() const { return view_.DrawCalls(); }

  void MaybeSave(const std::string& name) const {
    const char* dir = std::getenv("TRANSLATOR_BENCH_SHOTS");
    if (!dir || !*dir) return;
    std::string error;
    if (!view_.SavePng(std::string(dir) + "/" + name + ".png", &error))
      std::fprintf(stderr, "translator_frame_bench: %s\n", error.c_str());
  }

private:
  app::AppRuntime runtime_;
  std::unique_ptr<engine::HeadlessHost> host_;
  engine::OffscreenView view_;
};

void TranslatorDraw(benchmark::State& state, bool held) {
  TranslatorScreen screen(held);
  if (!screen.valid()) {
    state.SkipWithError(screen.error().c_str());
    return;
  }
  for (auto _ : state) {
    screen.Step();
    const auto start = std::chrono::steady_clock::now();
    screen.Draw();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["draws"] = screen.DrawCalls();
  screen.MaybeSave(std::string("draw_") + (held ? "held" : "idle"));
}
BENCHMARK_CAPTURE(TranslatorDraw, idle, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TranslatorDraw, held, true)->UseManualTime()->Unit(benchmark::kMillisecond);

void TranslatorRedraw(benchmark::State& state, bool held) {
  TranslatorScreen screen(held);
  if (!screen.valid()) {
    state.SkipWithError(screen.error().c_str());
    return;
  }
  for (auto _ : state) {
    screen.Step();
    const auto start = std::chrono::steady_clock::now();
    screen.Redraw();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["draws"] = screen.DrawCalls();
  state.counters["culled"] = screen.Culled();
}
BENCHMARK_CAPTURE(TranslatorRedraw, idle, false)->UseManualTime()->Unit(benchmark::kMillisecond);

void TranslatorStep(benchmark::State& state, bool held) {
  TranslatorScreen screen(held);
  for (auto _ : state) screen.Step();
}
BENCHMARK_CAPTURE(TranslatorStep, idle, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TranslatorStep, held, true)->Unit(benchmark::kMicrosecond);

void TranslatorFrame(benchmark::State& state, bool held) {
  TranslatorScreen screen(held);
  if (!screen.valid()) {
    state.SkipWithError(screen.error().c_str());
    return;
  }
  for (auto _ : state) {
    screen.Step();
    screen.Draw();
  }
  state.counters["draws"] = screen.DrawCalls();
  screen.MaybeSave(std::string("frame_") + (held ? "held" : "idle"));
}
BENCHMARK_CAPTURE(TranslatorFrame, idle, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TranslatorFrame, held, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
