#pragma once
// Frame clocks. Time is integer nanoseconds: adding 1/60 in a double drifts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Clock {
public:
  virtual ~Clock() = default;
  // The time of the next frame, since start. A real clock may wait first.
  virtual std::int64_t NextFrameTime() = 0;
};

// Fixed steps of num/den seconds: frame n is at exactly n * num / den.
class VirtualClock final : public Clock {
public:
  VirtualClock(std::int64_t num, std::int64_t den);
  std::int64_t NextFrameTime() override;
  std::int64_t TimeOfFrame(std::int64_t frame) const;
  std::int64_t step_num() const { return num_; }
  std::int64_t step_den() const { return den_; }

private:
  std::int64_t num_;
  std::int64_t den_;
  std::int64_t next_ = 0;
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

}  // namespace engine
