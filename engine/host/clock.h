#pragma once
// Frame clocks. Time is integer nanoseconds: adding 1/60 in a double drifts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

class Clock {
public:
  virtual ~Clock() = default;
  // The time of the next frame, since start. A real clock may wait first.
  virtual std::int64_t NextFrameTime() = 0;
  // Hints from a host whose picture is at rest (nothing drawn changed, no
  // input): frames up to `frame_time_ns` need not be woken one by one.
  // EndRest: input arrived or the picture moves again. Clocks that do not
  // wait ignore both.
  virtual void RestUntil(std::int64_t /*frame_time_ns*/) {}
  virtual void EndRest() {}
  // Whether the frame last handed out is one of a rest's frames handed out
  // back to back and more of them follow at once: a host reads input and
  // draws in the last of them, the frame at the wall's time, so input that
  // ended a long rest is not delivered in the past.
  virtual bool CatchingUp() const { return false; }
  // How far behind its step the frame last handed out came (a stall moved
  // the clock's origin up to it), once; 0 when it came on its step.
  std::int64_t TakeStall() { return std::exchange(stall_ns_, 0); }

protected:
  std::int64_t stall_ns_ = 0;
};

// Frame k after an origin, at `fps` frames a second: exactly k / fps
// seconds after it, to the nanosecond below.
std::int64_t StepTime(std::int64_t k, std::int64_t num, std::int64_t den);

// Fixed steps of num/den seconds: frame n is at exactly n * num / den,
// unless a stall (a replayed one) moved the origin: then frame n is at the
// stall's time plus (n - its frame) * num / den.
class VirtualClock final : public Clock {
public:
  VirtualClock(std::int64_t num, std::int64_t den);
  std::int64_t NextFrameTime() override;
  std::int64_t step_num() const { return num_; }
  std::int64_t step_den() const { return den_; }
  // The next frame comes at time_ns instead of its step, and the frames
  // after it step from there. Ignored unless time_ns is later than the
  // next frame's step.
  void StallTo(std::int64_t time_ns);

private:
  std::int64_t num_;
  std::int64_t den_;
  std::int64_t origin_ = 0;
  std::int64_t k_ = 0;  // the next frame's steps since the origin
  std::int64_t stall_to_ = -1;
};

// Parses a frame step: "1/300", "0.004", "4ms". Returns nullopt with a
// message when it is not a positive step of at most one second.
struct FrameStep {
  std::int64_t num;
  std::int64_t den;
};
[[nodiscard]] std::optional<FrameStep> ParseFrameStep(std::string_view text, std::string* error);

// Wall time since construction, paced to a target frame rate: it waits
// (sleeping, not spinning) until the next frame's slot.
class RealClock final : public Clock {
public:
  // target_fps() is asked before each frame; 0 or less: as fast as vsync or
  // the host allows, capped at 1000 frames per second.
  explicit RealClock(std::function<int()> target_fps);
  std::int64_t NextFrameTime() override;

private:
  std::function<int()> target_fps_;
  std::int64_t start_;
  std::int64_t last_ = -1;
};

// Wall time in exact steps of 1/fps: frame n is at exactly n / fps seconds
// from the clock's origin (its first frame, at 0), as a virtual clock of
// that step would have it, and the clock sleeps until that time comes. The
// first frame's own work (building the scene, the first picture) is not
// counted: the wall clock's pacing starts when it is done. A change of the
// rate moves the origin to the last frame. At rest it does not
// wake for every frame: it waits once, until the first frame at or past the
// rest's end, and then hands out the frames up to the wall time back to
// back, each at its own time. So the world keeps stepping at its rate (its
// routines resume on the first frame at or past their deadline) while the
// process wakes once per drawn frame, or less often when the host rests
// longer. A wait at rest may end early when input arrives; the rest ends
// then. Either way the frames up to the wall's time when the wait ended are
// owed to the rest, not late, however long it was: they come back to back,
// each at its own time, and CatchingUp says so for all but the last. Any
// other frame more than 100 ms behind the wall time (the process was
// stopped, a frame took long) is a stall: it is moved up to the wall time,
// which becomes the origin, and TakeStall says by how much.
class PacedClock final : public Clock {
public:
  struct Source {
    std::function<std::int64_t()> now;  // steady nanoseconds
    std::function<void(std::int64_t)> sleep;
    // Waits up to the time given; true when input arrived meanwhile.
    std::function<bool(std::int64_t)> wait_for_input;
  };
  // target_fps() is asked before each frame (0 or less, or over 1000: 1000).
  // A source's missing parts are the system's (wait_for_input: sleep).
  explicit PacedClock(std::function<int()> target_fps, Source source = {});
  std::int64_t NextFrameTime() override;
  void RestUntil(std::int64_t frame_time_ns) override { rest_until_ = frame_time_ns; }
  void EndRest() override { rest_until_ = -1; }
  bool CatchingUp() const override { return catching_up_; }
  bool resting() const { return rest_until_ >= 0; }

  static constexpr std::int64_t kMaxLagNs = 100'000'000;

private:
  std::int64_t Now() const { return source_.now() - start_; }
  std::int64_t Frame(std::int64_t k) const { return origin_ + StepTime(k, 1, fps_); }

  std::function<int()> target_fps_;
  Source source_;
  std::int64_t start_ = 0;
  bool started_ = false;
  bool paced_ = false;  // the wall clock's start is set (after the first frame)
  int fps_ = 0;
  std::int64_t origin_ = 0;
  std::int64_t k_ = 0;  // the last frame's steps since the origin
  std::int64_t rest_until_ = -1;
  std::int64_t owed_until_ = -1;  // the wall's time when the last rest's wait ended
  bool catching_up_ = false;
};

}  // namespace engine
