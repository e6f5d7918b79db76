#pragma once
// How many detached worker threads of one kind are still running, so that
// the end of a run can wait for them. Kept in a count made once and never
// freed: a worker may end after its owner, even after main returns.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace engine {

class WorkerCount {
public:
  void Started() {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  void Ended() {
    std::lock_guard lock(mutex_);
    if (--running_ == 0) none_cv_.notify_all();
  }
  // Waits up to timeout (real time) until none runs; true when none does.
  bool WaitForNone(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return none_cv_.wait_for(lock, timeout, [&] { return running_ == 0; });
  }

private:
  std::mutex mutex_;
  std::condition_variable none_cv_;
  int running_ = 0;
};

}  // namespace engine
