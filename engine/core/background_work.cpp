#include "engine/core/background_work.h"

#include <malloc.h>

#include <atomic>
#include <thread>

#include "engine/base/process_state.h"
#include "engine/core/worker_count.h"

namespace engine {

namespace {
std::atomic<bool> exact_frames{false};

WorkerCount& TheWorkers() {
  static WorkerCount* workers = new WorkerCount;  // outlives any worker still ending at exit
  return *workers;
}

// The workers still running end by themselves (WaitForWorkers waits for them).
const ProcessState kBackgroundWorkState{"background work", [] { BackgroundWork::SetExactFrames(false); }};
}  // namespace

void BackgroundWork::SetExactFrames(bool exact) { exact_frames = exact; }

bool BackgroundWork::ExactFrames() { return exact_frames; }

bool BackgroundWork::WaitForWorkers(std::chrono::milliseconds timeout) {
  return TheWorkers().WaitForNone(timeout);
}

void BackgroundWork::Run(std::function<void()> work) {
  TheWorkers().Started();
  std::thread([work = std::move(work)]() mutable {
    work();
    work = nullptr;  // what it holds goes before the count says it is over
    // The worker's allocations came from a heap of its own (the C library
    // gives each thread one), which would stay resident beside the main
    // thread's once freed: handed back now, so a job costs no lasting memory.
    malloc_trim(0);
    TheWorkers().Ended();
  }).detach();
}

FrameSlice::FrameSlice(std::chrono::milliseconds share)
    : share_(share), end_(std::chrono::steady_clock::now() + share_) {}

bool FrameSlice::Spent() {
  if (BackgroundWork::ExactFrames()) return false;
  const auto now = std::chrono::steady_clock::now();
  if (over_) {
    // The first call of a new frame: its share starts now.
    over_ = false;
    end_ = now + share_;
    return false;
  }
  over_ = now >= end_;
  return over_;
}

}  // namespace engine
