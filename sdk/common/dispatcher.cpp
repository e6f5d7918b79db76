/*
 * Keeps a process-wide queue of callbacks and runs them from the event step of the installed
 * world. After stamps each one with a deadline in frame time, a sequence number and the current
 * frame; Pump takes out what is due and runs it in order. Install also gives the world the
 * earliest pending deadline.
 */
#include "sdk/common/dispatcher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/base/process_state.h"

namespace sdk {
namespace {

struct Entry {
  std::int64_t deadline_ns;
  std::uint64_t seq;
  std::int64_t frame;  // scheduled in this frame: due only later
  Dispatcher::Work work;
};

struct State {
  std::vector<Entry> entries;
  std::uint64_t seq = 0;
  engine::World* world = nullptr;  // Install's, until Reset
};

State& S() {
  static State state;
  return state;
}

const engine::ProcessState kDispatcherState{"callback queue and the SDKs' world", [] { Dispatcher::Reset(); }};

}  // namespace

void Dispatcher::After(double seconds, Work work) {
  State& s = S();
  // Zero, negative and NaN delays all become 0, which still means a later frame because of Pump's
  // frame check.
  const std::int64_t delay = seconds > 0 ? std::llround(seconds * 1e9) : 0;
  s.entries.push_back({engine::Time::timeNs() + delay, s.seq++, engine::Time::frameCount(), std::move(work)});
}

void Dispatcher::Pump(std::int64_t frame, std::int64_t now_ns) {
  State& s = S();
  // Work posted with no delay in frame 7 has already met its deadline, but stays queued in Pump(7,
  // ...) and runs in Pump(8, ...).
  auto waiting = [&](const Entry& e) { return e.deadline_ns > now_ns || e.frame >= frame; };
  const auto split = std::stable_partition(s.entries.begin(), s.entries.end(), waiting);
  // Due entries leave the queue before any of them runs: work may call After, whose push_back can
  // reallocate `entries` and would invalidate a loop over it.
  std::vector<Entry> due(std::make_move_iterator(split), std::make_move_iterator(s.entries.end()));
  s.entries.erase(split, s.entries.end());
  std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) {
    return a.deadline_ns != b.deadline_ns ? a.deadline_ns < b.deadline_ns : a.seq < b.seq;
  });
  // A Reset made by one of these callbacks clears the queue, not this batch, so the rest of the
  // batch still runs.
  for (Entry& e : due) e.work();
}

void Dispatcher::Install(engine::World& world) {
  S().world = &world;
  world.AddEventStep([] { Pump(engine::Time::frameCount(), engine::Time::timeNs()); });
  // Work scheduled in the current frame runs in a later one, at its
  // deadline or the next frame.
  world.AddDeadlineSource([] {
    // INT64_MAX stands for an empty queue: nothing to wait for.
    std::int64_t earliest = INT64_MAX;
    for (const Entry& e : S().entries) earliest = std::min(earliest, e.deadline_ns);
    return earliest;
  });
}

engine::World* Dispatcher::world() { return S().world; }

void Dispatcher::Reset() {
  S().entries.clear();
  S().world = nullptr;
}

std::size_t Dispatcher::pending() { return S().entries.size(); }

}  // namespace sdk
