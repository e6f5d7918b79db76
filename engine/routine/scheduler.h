#pragma once
// The frame scheduler of timed routines. Routines live in slots with a
// generation number; a stopped routine's stale timer entries are skipped.
//
// Seconds waits sit in a timing wheel of about 1 ms buckets (4.3 s ahead;
// later deadlines wait in a heap and move into the wheel as it nears them),
// so a wait costs an append and a frame looks only at the buckets its time
// has passed. Frame waits are a flat list.
//
// Tick rules: routines due in a frame resume in order of deadline, then of
// suspension (a frame wait's deadline is the time it suspended); a routine
// that suspends during the pass resumes in a later frame; stopping a routine
// during the pass is safe; a routine that stops itself (directly or by
// deactivating its owner) is destroyed when it next suspends, never while it
// runs.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/routine/routine.h"

namespace engine {

class Scheduler {
public:
  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  // owner: an opaque key (the owning component) for StopAll.
  RoutineId Start(const void* owner, Routine routine);
  // Ends the routine; nothing of it runs afterwards.
  void Stop(RoutineId routine);
  void StopAll(const void* owner);
  void StopEverything();
  bool IsRunning(RoutineId routine) const;

  // Sets the clock of the frame that begins (called before anything of the
  // frame runs, so waits started in it count from its time).
  void BeginFrame(std::int64_t frame, std::int64_t now_ns);
  // Resumes what is due in the current frame.
  void Tick();

  // The earliest time a routine may resume: its deadline, or the current
  // frame's time for one waiting a frame or on a completed operation;
  // INT64_MAX when none waits on a timer or a frame (those waiting on an
  // operation resume when it completes). Costs a look at the waits pending;
  // for a host about to sleep, not for every frame.
  std::int64_t NextDeadline() const;

  std::int64_t now_ns() const { return now_ns_; }
  std::int64_t frame() const { return frame_; }
  std::size_t live_count() const { return live_; }

  // Called from the awaiters.
  void WaitUntil(std::uint32_t slot, std::int64_t deadline_ns);
  void WaitFrame(std::uint32_t slot);
  void WaitOperation(std::uint32_t slot, AsyncOperation& op);
  void OperationCompleted(RoutineId waiter);

private:
  struct Slot {
    Routine::Handle handle{};
    const void* owner = nullptr;
    std::uint32_t generation = 0;
    bool running = false;
    bool cancelled = false;
    AsyncOperation* op = nullptr;  // the operation it waits on, if any
    std::uint32_t owner_pos = 0;   // its place in owned_[owner]
  };
  struct Wake {
    std::int64_t deadline_ns;
    std::uint64_t seq;
    std::int64_t frame;  // the frame it suspended in; due only later
    std::uint32_t slot;
    std::uint32_t generation;
  };
  struct Later {
    bool operator()(const Wake& a, const Wake& b) const {
      return a.deadline_ns != b.deadline_ns ? a.deadline_ns > b.deadline_ns : a.seq > b.seq;
    }
  };
  static constexpr int kBucketShift = 20;  // 2^20 ns, about 1 ms
  static constexpr std::int64_t kBuckets = 4096;
  static std::int64_t BucketOf(std::int64_t deadline_ns) { return deadline_ns >> kBucketShift; }
  void AddTimer(const Wake& wake);
  // Due entries of the wheel's bucket for `tick` go to due_; the rest stay.
  void DrainBucket(std::int64_t tick);

  void Resume(std::uint32_t slot);
  void Destroy(std::uint32_t slot);
  bool Valid(const Wake& wake) const {
    return slots_[wake.slot].generation == wake.generation && !slots_[wake.slot].cancelled;
  }

  void Unlist(std::uint32_t slot);

  std::vector<Slot> slots_{1};  // slot 0 unused
  // The live routines of each owner, so that stopping an owner's routines
  // costs what it has, not what everyone has.
  std::unordered_map<const void*, std::vector<std::uint32_t>> owned_;
  std::vector<std::uint32_t> free_;
  // wheel_[t % kBuckets] holds the waits whose deadline falls in bucket t,
  // for t from wheel_base_ on, in the order they were added.
  std::vector<std::vector<Wake>> wheel_ = std::vector<std::vector<Wake>>(kBuckets);
  std::int64_t wheel_base_ = 0;   // the oldest bucket that may hold waits
  std::vector<Wake> overflow_;    // beyond the wheel: a heap ordered by Later
  std::vector<Wake> next_frame_;   // frame waits and completed operations
  std::vector<Wake> due_;          // scratch for Tick
  std::uint64_t seq_ = 0;
  std::uint32_t generation_ = 0;
  std::int64_t frame_ = 0;
  std::int64_t now_ns_ = 0;
  std::size_t live_ = 0;
};

}  // namespace engine
