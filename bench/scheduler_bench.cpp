// The routine scheduler with 100,000 waiting routines: the cost of a frame
// in which none is due, the cost per resumed routine, and the memory a
// waiting routine takes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/routine/routine.h"

namespace {

std::size_t g_allocated = 0;

class Sleeper : public engine::Component {
public:
  CT_COMPONENT(Sleeper)
  engine::Routine Wait(double seconds) { co_await engine::WaitForSeconds(seconds); }
  engine::Routine EveryFrame() {
    for (;;) co_await engine::NextFrame();
  }
  engine::Routine EveryTick(double seconds) {
    for (;;) co_await engine::WaitForSeconds(seconds);
  }
};

constexpr int kRoutines = 100'000;

void FrameWithNoneDue(benchmark::State& state) {
  engine::World world;
  auto* s = world.CreateObject("o")->AddComponent<Sleeper>();
  for (int i = 0; i < kRoutines; ++i) s->StartRoutine(s->Wait(1e9));
  std::int64_t frame = 1;
  for (auto _ : state) {
    world.scheduler().BeginFrame(frame, frame * 3'333'333);
    world.scheduler().Tick();
    ++frame;
  }
  state.counters["waiting"] = static_cast<double>(world.scheduler().live_count());
}
BENCHMARK(FrameWithNoneDue);

void ResumeNextFrame(benchmark::State& state) {
  engine::World world;
  auto* s = world.CreateObject("o")->AddComponent<Sleeper>();
  for (int i = 0; i < kRoutines; ++i) s->StartRoutine(s->EveryFrame());
  std::int64_t frame = 1;
  for (auto _ : state) {
    world.scheduler().BeginFrame(frame, frame * 3'333'333);
    world.scheduler().Tick();
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * kRoutines);  // items/s = resumes per second
}
BENCHMARK(ResumeNextFrame)->Unit(benchmark::kMillisecond);

void ResumeTimers(benchmark::State& state) {
  engine::World world;
  auto* s = world.CreateObject("o")->AddComponent<Sleeper>();
  // Deadlines spread over 100 frames: about 1,000 due per frame.
  for (int i = 0; i < kRoutines; ++i) s->StartRoutine(s->EveryTick(0.001 * (1 + i % 100)));
  std::int64_t frame = 1;
  for (auto _ : state) {
    world.scheduler().BeginFrame(frame, frame * 1'000'000);
    world.scheduler().Tick();
    ++frame;
  }
  // Each routine resumes once per its own period; on average kRoutines *
  // mean(1/period_frames) per frame.
  double per_frame = 0;
  for (int k = 1; k <= 100; ++k) per_frame += (kRoutines / 100.0) / k;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * per_frame));
}
BENCHMARK(ResumeTimers)->Unit(benchmark::kMicrosecond);

// Waits of 5 to 15 s, beyond the wheel's 4.3 s: they wait in a heap and
// move into the wheel as their time nears. 1 ms frames; about 10 due per
// frame.
void ResumeLongTimers(benchmark::State& state) {
  engine::World world;
  auto* s = world.CreateObject("o")->AddComponent<Sleeper>();
  for (int i = 0; i < kRoutines; ++i) s->StartRoutine(s->EveryTick(5.0 + 0.0001 * i));
  std::int64_t frame = 1;
  for (; frame <= 15'000; ++frame) {  // past the first round of every period
    world.scheduler().BeginFrame(frame, frame * 1'000'000);
    world.scheduler().Tick();
  }
  std::size_t frames = 0;
  for (auto _ : state) {
    world.scheduler().BeginFrame(frame, frame * 1'000'000);
    world.scheduler().Tick();
    ++frame;
    ++frames;
  }
  // Periods 5 to 15 s: a mean of kRoutines * mean(1/period) resumes a second.
  double per_second = 0;
  for (int i = 0; i < kRoutines; ++i) per_second += 1.0 / (5.0 + 0.0001 * i);
  state.SetItemsProcessed(static_cast<std::int64_t>(static_cast<double>(frames) / 1000.0 * per_second));
}
BENCHMARK(ResumeLongTimers)->Unit(benchmark::kMicrosecond);

// A scroll list's tiles torn down: state.range(0) objects under one
// parent, each with a component that waits in a routine (an icon that
// loads). Half of them are destroyed one by one in one frame, as a list
// cleared to be filled again, and the rest with their world. The time per
// tile should not grow with the count.
void TeardownTiles(benchmark::State& state) {
  const int tiles = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    engine::World world;
    engine::SceneObject* content = world.CreateObject("content");
    std::vector<engine::SceneObject*> made;
    made.reserve(static_cast<std::size_t>(tiles));
    for (int i = 0; i < tiles; ++i) {
      engine::SceneObject* tile = world.CreateObject("tile", content);
      auto* s = tile->AddComponent<Sleeper>();
      s->StartRoutine(s->Wait(1e9));
      made.push_back(tile);
    }
    state.ResumeTiming();
    for (std::size_t i = 0; i < made.size() / 2; ++i) world.Destroy(made[i]);
    world.BeginFrame(1, 3'333'333, 3'333'333);
    world.RunFrame();  // the destroys run at the frame's end
    world.Clear();     // the rest with the world
  }
  state.SetItemsProcessed(state.iterations() * tiles);
}
BENCHMARK(TeardownTiles)->Arg(2'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

void BytesPerWaitingRoutine(benchmark::State& state) {
  for (auto _ : state) {
    engine::World world;
    auto* s = world.CreateObject("o")->AddComponent<Sleeper>();
    const std::size_t before = g_allocated;
    for (int i = 0; i < kRoutines; ++i) s->StartRoutine(s->Wait(1e9));
    state.counters["bytes_per_routine"] = static_cast<double>(g_allocated - before) / kRoutines;
  }
}
BENCHMARK(BytesPerWaitingRoutine)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Counts bytes requested (not freed) so the benchmark above can divide.
void* operator new(std::size_t size) {
  g_allocated += size;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
