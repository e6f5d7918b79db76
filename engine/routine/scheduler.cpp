#include "engine/routine/scheduler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
  if (owner) {
    std::vector<std::uint32_t>& mine = owned_[owner];
    s.owner_pos = static_cast<std::uint32_t>(mine.size());
    mine.push_back(slot);
  }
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
  Unlist(slot);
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

void Scheduler::Unlist(std::uint32_t slot) {
  const void* owner = slots_[slot].owner;
  if (!owner) return;
  const auto it = owned_.find(owner);
  std::vector<std::uint32_t>& mine = it->second;
  const std::uint32_t pos = slots_[slot].owner_pos;
  mine[pos] = mine.back();
  slots_[mine[pos]].owner_pos = pos;
  mine.pop_back();
  if (mine.empty()) owned_.erase(it);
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
  const auto it = owned_.find(owner);
  if (it == owned_.end()) return;
  // Stopping one may stop or start others (its locals' destructors run):
  // work from a copy, in slot order.
  std::vector<RoutineId> ids;
  ids.reserve(it->second.size());
  for (std::uint32_t slot : it->second) ids.push_back({slot, slots_[slot].generation});
  std::sort(ids.begin(), ids.end(), [](RoutineId a, RoutineId b) { return a.slot < b.slot; });
  for (RoutineId id : ids) Stop(id);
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
  AddTimer({deadline_ns, seq_++, frame_, slot, slots_[slot].generation});
}

void Scheduler::AddTimer(const Wake& wake) {
  // A bucket already passed (a deadline before the frame's own time) is
  // the oldest one still looked at.
  const std::int64_t tick = std::max(BucketOf(wake.deadline_ns), wheel_base_);
  if (tick - wheel_base_ < kBuckets) {
    wheel_[static_cast<std::size_t>(tick % kBuckets)].push_back(wake);
    return;
  }
  overflow_.push_back(wake);
  std::push_heap(overflow_.begin(), overflow_.end(), Later{});
}

void Scheduler::DrainBucket(std::int64_t tick) {
  std::vector<Wake>& bucket = wheel_[static_cast<std::size_t>(tick % kBuckets)];
  if (bucket.empty()) return;
  // Waits started in this frame, or due later than now, stay.
  std::size_t kept = 0;
  for (const Wake& w : bucket) {
    if (w.deadline_ns <= now_ns_ && w.frame < frame_)
      due_.push_back(w);
    else
      bucket[kept++] = w;
  }
  bucket.resize(kept);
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

std::int64_t Scheduler::NextDeadline() const {
  if (!next_frame_.empty()) return now_ns_;
  // The wheel's buckets are in time order, so the first one holding a live
  // wait holds the earliest; all of the heap lies beyond the wheel.
  for (std::int64_t t = wheel_base_; t < wheel_base_ + kBuckets; ++t) {
    std::int64_t earliest = INT64_MAX;
    for (const Wake& w : wheel_[static_cast<std::size_t>(t % kBuckets)])
      if (Valid(w)) earliest = std::min(earliest, w.deadline_ns);
    if (earliest != INT64_MAX) return earliest;
  }
  std::int64_t earliest = INT64_MAX;
  for (const Wake& w : overflow_)
    if (Valid(w)) earliest = std::min(earliest, w.deadline_ns);
  return earliest;
}

void Scheduler::BeginFrame(std::int64_t frame, std::int64_t now_ns) {
  frame_ = frame;
  now_ns_ = now_ns;
}

void Scheduler::Tick() {
  due_.clear();
  // Frame waits from earlier frames; those added in this frame (the list is
  // in the order of suspension, so they are its tail) stay.
  std::size_t old = next_frame_.size();
  while (old > 0 && next_frame_[old - 1].frame >= frame_) --old;
  if (old > 0) {
    due_.insert(due_.end(), next_frame_.begin(), next_frame_.begin() + static_cast<std::ptrdiff_t>(old));
    next_frame_.erase(next_frame_.begin(), next_frame_.begin() + static_cast<std::ptrdiff_t>(old));
  }
  // The buckets up to now's; a clock that jumped far visits each once.
  const std::int64_t now_tick = BucketOf(now_ns_);
  if (now_tick >= wheel_base_) {
    const std::int64_t last = std::min(now_tick, wheel_base_ + kBuckets - 1);
    for (std::int64_t t = wheel_base_; t <= last; ++t) DrainBucket(t);
    wheel_base_ = now_tick;
  }
  // Deadlines that the wheel now reaches move into it (or are due).
  while (!overflow_.empty() && BucketOf(overflow_.front().deadline_ns) - wheel_base_ < kBuckets) {
    std::pop_heap(overflow_.begin(), overflow_.end(), Later{});
    const Wake w = overflow_.back();
    overflow_.pop_back();
    if (w.deadline_ns <= now_ns_ && w.frame < frame_)
      due_.push_back(w);
    else
      AddTimer(w);
  }
  const auto earlier = [](const Wake& a, const Wake& b) {
    return a.deadline_ns != b.deadline_ns ? a.deadline_ns < b.deadline_ns : a.seq < b.seq;
  };
  // Usually in order already: buckets are visited in time order and filled
  // in order of suspension.
  if (!std::is_sorted(due_.begin(), due_.end(), earlier)) std::sort(due_.begin(), due_.end(), earlier);
  // Resuming may add waits (to the wheel or next_frame_) but never to due_.
  for (std::size_t i = 0; i < due_.size(); ++i) {
    const Wake wake = due_[i];
    if (Valid(wake)) Resume(wake.slot);
  }
}

}  // namespace engine
