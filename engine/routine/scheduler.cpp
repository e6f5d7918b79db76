#include "engine/routine/scheduler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/log.h"

namespace engine {
namespace {
Scheduler* SchedulerOf(Routine::Handle handle) { return handle.promise().scheduler; }
}  // namespace

void Routine::promise_type::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("A routine failed: ") + e.what());
  } catch (...) {
    Log::Error("A routine failed with an unknown exception");
  }
}

void WaitForSeconds::await_suspend(Routine::Handle handle) const {
  Scheduler* scheduler = SchedulerOf(handle);
  double ns = seconds * 1e9;
  if (!(ns > 0)) ns = 0;  // also NaN
  if (ns > 9e18) ns = 9e18;
  scheduler->WaitUntil(handle.promise().slot, scheduler->now_ns() + std::llround(ns));
}

void NextFrame::await_suspend(Routine::Handle handle) const {
  SchedulerOf(handle)->WaitFrame(handle.promise().slot);
}

void WaitFor::await_suspend(Routine::Handle handle) const {
  SchedulerOf(handle)->WaitOperation(handle.promise().slot, op);
}

AsyncOperation::~AsyncOperation() {
  // A routine still waiting on a vanished operation resumes next frame
  // rather than hang.
  if (scheduler_ && waiter_) scheduler_->OperationCompleted(waiter_);
}

void AsyncOperation::Complete() {
  if (done_) return;
  done_ = true;
  if (scheduler_ && waiter_) {
    Scheduler* scheduler = std::exchange(scheduler_, nullptr);
    scheduler->OperationCompleted(std::exchange(waiter_, {}));
  }
}

Scheduler::~Scheduler() { StopEverything(); }

RoutineId Scheduler::Start(const void* owner, Routine routine) {
  Routine::Handle handle = routine.Release();
  if (!handle) return {};
  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  if (++generation_ == 0) ++generation_;
  Slot& s = slots_[slot];
  s.handle = handle;
  s.owner = owner;
  s.generation = generation_;
  s.running = false;
  s.cancelled = false;
  s.op = nullptr;
  handle.promise().scheduler = this;
  handle.promise().slot = slot;
  ++live_;
  const RoutineId id{slot, s.generation};
  Resume(slot);
  return IsRunning(id) ? id : RoutineId{};
}

void Scheduler::Resume(std::uint32_t slot) {
  Routine::Handle handle = slots_[slot].handle;
  slots_[slot].running = true;
  handle.resume();
  // slots_ may have grown during the step; index again.
  Slot& s = slots_[slot];
  s.running = false;
  if (s.cancelled || handle.done()) Destroy(slot);
}

void Scheduler::Destroy(std::uint32_t slot) {
  Slot& s = slots_[slot];
  if (s.op) {
    s.op->waiter_ = {};
    s.op->scheduler_ = nullptr;
    s.op = nullptr;
  }
  Routine::Handle handle = s.handle;
  s.handle = {};
  s.owner = nullptr;
  s.generation = 0;
  s.cancelled = false;
  free_.push_back(slot);
  --live_;
  // Destroying the frame runs destructors of its locals, which may stop
  // other routines; the slot is already free by then.
  handle.destroy();
}

void Scheduler::Stop(RoutineId routine) {
  if (!IsRunning(routine)) return;
  Slot& s = slots_[routine.slot];
  if (s.running) {
    s.cancelled = true;  // destroyed when its current step suspends
    return;
  }
  Destroy(routine.slot);
}

void Scheduler::StopAll(const void* owner) {
  if (!owner) return;
  for (std::uint32_t i = 1; i < slots_.size(); ++i) {
    if (slots_[i].generation != 0 && slots_[i].owner == owner) Stop({i, slots_[i].generation});
  }
}

void Scheduler::StopEverything() {
  for (std::uint32_t i = 1; i < slots_.size(); ++i) {
    if (slots_[i].generation != 0) Stop({i, slots_[i].generation});
  }
}

bool Scheduler::IsRunning(RoutineId routine) const {
  return routine.generation != 0 && routine.slot < slots_.size() &&
         slots_[routine.slot].generation == routine.generation && !slots_[routine.slot].cancelled;
}

void Scheduler::WaitUntil(std::uint32_t slot, std::int64_t deadline_ns) {
  timers_.push_back({deadline_ns, seq_++, frame_, slot, slots_[slot].generation});
  std::push_heap(timers_.begin(), timers_.end(), Later{});
}

void Scheduler::WaitFrame(std::uint32_t slot) {
  next_frame_.push_back({now_ns_, seq_++, frame_, slot, slots_[slot].generation});
}

void Scheduler::WaitOperation(std::uint32_t slot, AsyncOperation& op) {
  if (op.IsDone()) {
    WaitFrame(slot);
    return;
  }
  op.scheduler_ = this;
  op.waiter_ = {slot, slots_[slot].generation};
  slots_[slot].op = &op;
}

void Scheduler::OperationCompleted(RoutineId waiter) {
  if (!IsRunning(waiter)) return;
  slots_[waiter.slot].op = nullptr;
  next_frame_.push_back({now_ns_, seq_++, frame_, waiter.slot, waiter.generation});
}

void Scheduler::BeginFrame(std::int64_t frame, std::int64_t now_ns) {
  frame_ = frame;
  now_ns_ = now_ns;
}

void Scheduler::Tick() {
  due_.clear();
  // Frame waits from earlier frames; those added in this frame stay.
  auto keep = std::stable_partition(next_frame_.begin(), next_frame_.end(),
                                    [&](const Wake& w) { return w.frame >= frame_; });
  due_.insert(due_.end(), keep, next_frame_.end());
  next_frame_.erase(keep, next_frame_.end());
  while (!timers_.empty() && timers_.front().deadline_ns <= now_ns_ && timers_.front().frame < frame_) {
    std::pop_heap(timers_.begin(), timers_.end(), Later{});
    due_.push_back(timers_.back());
    timers_.pop_back();
  }
  std::sort(due_.begin(), due_.end(), [](const Wake& a, const Wake& b) {
    return a.deadline_ns != b.deadline_ns ? a.deadline_ns < b.deadline_ns : a.seq < b.seq;
  });
  // Resuming may add waits (to timers_/next_frame_) but never to due_.
  for (std::size_t i = 0; i < due_.size(); ++i) {
    const Wake wake = due_[i];
    if (Valid(wake)) Resume(wake.slot);
  }
}

}  // namespace engine
