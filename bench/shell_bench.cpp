// One headless frame of the app, and a 60-second scenario at 300 frames per
// second run as fast as the machine allows.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/app_runtime.h"
#include "app/shell/pop_message.h"
#include "engine/core/world.h"
#include "engine/host/headless_host.h"
#include "engine/base/log.h"

namespace {

struct Quiet {
  app::AppRuntime runtime;
  std::unique_ptr<engine::HeadlessHost> host;
  Quiet() {
    app::AppOptions o;
    o.headless = true;
    o.load_user_settings = false;
    // The catalogue is fetched again every 10 s of virtual time; against the
    // default host that is a name lookup on a resolver thread which curl
    // joins inside the frame, so the frame would measure this machine's DNS.
    // A closed loopback port fails at once.
    o.scenario_settings = {{"crosspromo_server", "http://127.0.0.1:9"}};
    std::string error;
    if (!runtime.Init(o, &error)) std::abort();
    host = std::make_unique<engine::HeadlessHost>(runtime.world(), engine::FrameStep{1, 300}, runtime.mixer());
    runtime.BuildScene();
  }
};

void HeadlessFrame(benchmark::State& state) {
  Quiet app;
  app.host->RunUntil(12'000'000'000);  // past the start-up
  std::int64_t t = 12'000'000'000;
  for (auto _ : state) {
    t += 3'333'334;
    app.host->RunUntil(t);
  }
}
BENCHMARK(HeadlessFrame)->Unit(benchmark::kMicrosecond);

void SixtyVirtualSecondsAt300Fps(benchmark::State& state) {
  for (auto _ : state) {
    Quiet app;
    std::string error;
    auto scenario = engine::ParseScenario(
        "at 11 press @APPManager.recbutton\nat 13.5 release @APPManager.recbutton\n"
        "at 20 call BellwickManager.CatToHuman\nat 30 call PopMessage.Show hi\nat 60 quit\n",
        "bench", &error);
    const auto start = std::chrono::steady_clock::now();
    app.host->Run(*scenario);
    state.counters["wall_seconds"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["frames"] = static_cast<double>(app.host->frames());
  }
}
BENCHMARK(SixtyVirtualSecondsAt300Fps)->Iterations(3)->Unit(benchmark::kMillisecond);

// A burst of toasts in one frame, then the frames until all have gone:
// the cost per toast stays flat as the burst grows.
void ToastBurst(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Quiet app;
    app.host->RunUntil(12'000'000'000);
    state.ResumeTiming();
    for (std::int64_t i = 0; i < state.range(0); ++i) app::PopMessage::Instance->Show("toast");
    app.host->RunUntil(14'100'000'000);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ToastBurst)->Arg(20'000)->Arg(80'000)->Arg(320'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
