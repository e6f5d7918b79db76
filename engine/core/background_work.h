#pragma once
// Work kept out of a frame on the real clock, so that a long job (reading
// thousands of files, building thousands of objects) never holds the
// window: on a worker thread (WorkerJob) or spread over frames
// (FrameSlice). When frames must come out the same however fast the
// machine is (BackgroundWork::ExactFrames: the virtual clock of headless
// runs and tests, and a recorded session, which a headless run replays),
// the same work is done in the frame that asks for it, as if it took no
// time.
//
//   job_ = engine::WorkerJob<Found>::Start([paths] { return ReadAll(paths); });
//   while (!job_->Poll()) co_await engine::NextFrame();
//   Apply(job_->result());
//
//   engine::FrameSlice slice;
//   for (const Item& item : items) {
//     Build(item);
//     if (slice.Spent()) co_await engine::NextFrame();
//   }
//
// A worker's job gets copies of what it reads and touches nothing the main
// thread changes: no component, Ref, log line or setting. What it found is
// applied when the result is taken (log lines written, decisions made), so
// what happens, and in what order, does not depend on how long it took. A
// job dropped before it is done lets its worker finish alone;
// WaitForWorkers waits for those at the end of a run.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace engine {

class BackgroundWork {
public:
  // Whether work is done in the frame that asks for it (exact frames) or
  // kept out of it (the real clock).
  static void SetExactFrames(bool exact);
  static bool ExactFrames();
  // Waits up to timeout (real time) until no worker runs; true when none does.
  static bool WaitForWorkers(std::chrono::milliseconds timeout);
  // Runs work on a worker thread of its own, counted until it returns.
  static void Run(std::function<void()> work);
};

template <class Result>
class WorkerJob {
public:
  static std::shared_ptr<WorkerJob> Start(std::function<Result()> work) {
    auto job = std::make_shared<WorkerJob>();
    BackgroundWork::Run([shared = job->shared_, work = std::move(work)] {
      std::optional<Result> result;
      std::exception_ptr failure;
      try {
        result.emplace(work());
      } catch (...) {
        failure = std::current_exception();
      }
      std::lock_guard lock(shared->mutex);
      shared->result = std::move(result);
      shared->failure = failure;
      shared->done = true;
      shared->done_cv.notify_all();
    });
    return job;
  }

  // Whether the work is done; with exact frames it waits until it is. Main
  // thread only. Work that threw throws here, on the main thread, when the
  // job is first seen done.
  bool Poll() {
    if (taken_) return true;
    std::unique_lock lock(shared_->mutex);
    if (BackgroundWork::ExactFrames()) shared_->done_cv.wait(lock, [&] { return shared_->done; });
    if (!shared_->done) return false;
    taken_ = true;
    if (shared_->failure) std::rethrow_exception(shared_->failure);
    return true;
  }
  // After Poll gave true: the work's result, for the caller to take.
  Result& result() { return *shared_->result; }

private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    std::optional<Result> result;
    std::exception_ptr failure;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  bool taken_ = false;
};

// A frame's share of work spread over frames: Spent() is true once the
// share's real time is used up, and the next call starts the next share;
// never with exact frames, where all of the work is done in one frame.
class FrameSlice {
public:
  static constexpr std::chrono::milliseconds kDefaultShare{8};

  explicit FrameSlice(std::chrono::milliseconds share = kDefaultShare);
  bool Spent();

private:
  std::chrono::steady_clock::duration share_;
  std::chrono::steady_clock::time_point end_;
  bool over_ = false;
};

}  // namespace engine
