#pragma once
// Drives a world frame by frame from a clock.
#include <cstdint>
#include <functional>

#include "engine/core/world.h"
#include "engine/host/clock.h"

namespace engine {

class FrameLoop {
public:
  FrameLoop(World& world, Clock& clock);

  // One frame. `input` runs in the frame's input step, after the clock has
  // advanced and before anything else of the frame; web transfers are
  // advanced (and due requests completed) right after it, then ended
  // address openers reaped (Application::ReapOpeners).
  void Step(const std::function<void()>& input = {});
  // Frames until the next frame would be later than `time_ns`.
  void RunUntil(std::int64_t time_ns, const std::function<void()>& input = {});
  void RunFor(double seconds) { RunUntil(now_ns_ + static_cast<std::int64_t>(seconds * 1e9)); }
  void RunFrames(std::int64_t count);

  std::int64_t frame() const { return frame_; }  // frames run so far
  // How late the current frame came when the clock stalled (0: on its
  // step); set before its input step.
  std::int64_t stall_ns() const { return stall_ns_; }
  // The time of the frame before the current one.
  std::int64_t previous_ns() const { return previous_ns_; }
  std::int64_t now_ns() const { return now_ns_; }
  // The earliest time the world may change with no input: its own next
  // deadline (World::NextDeadline), or the current frame's time while web
  // transfers run (they advance frame by frame) or a sound plays (what is
  // drawn may follow it); no later than 100 ms ahead while an address
  // opener's outcome is due. INT64_MAX when nothing is scheduled. Work posted
  // from other threads is not foreseen: MainThread's wake hook tells it.
  std::int64_t NextWake() const;
  // Time of the frame that Step() would run next, without advancing.
  std::int64_t PeekNext();

private:
  World& world_;
  Clock& clock_;
  std::int64_t frame_ = 0;
  std::int64_t now_ns_ = 0;
  std::int64_t previous_ns_ = 0;
  std::int64_t stall_ns_ = 0;
  std::int64_t peeked_ = -1;
};

}  // namespace engine
