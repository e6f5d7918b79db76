/*
 * Passes closures from any thread to the main thread through one queue guarded by a mutex. Post
 * wakes the host only when the queue stops being empty; Drain takes the whole batch under the lock
 * and runs it unlocked.
 */
#include "engine/core/main_thread.h"

#include <mutex>
#include <vector>


#include "engine/base/process_state.h"

namespace engine {
namespace {
struct Queue {
  std::mutex mutex;
  std::vector<std::function<void()>> work;
  std::function<void()> wake;
};
Queue& TheQueue() {
  static Queue queue;
  return queue;
}

const ProcessState kMainThreadState{"main-thread queue", [] {
  MainThread::Clear();
  MainThread::SetWakeHook({});
}};
}  // namespace

void MainThread::Post(std::function<void()> work) {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  q.work.push_back(std::move(work));
  // The lock is still held here, so a hook that posted would lock the same mutex twice.
  if (q.work.size() == 1 && q.wake) q.wake();
}

void MainThread::Drain() {
  std::vector<std::function<void()>> batch;
  {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    batch.swap(q.work);
  }
  // Work posted by a running item waits for the next Drain, so this loop ends.
  for (auto& work : batch) work();
}

void MainThread::SetWakeHook(std::function<void()> wake) {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  q.wake = std::move(wake);
}

void MainThread::Clear() {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  q.work.clear();
}

}  // namespace engine
