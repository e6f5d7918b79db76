#pragma once
// The frame clock: time of the current frame since start, and its length.
#include <cstdint>

#include "engine/base/process_state.h"

namespace engine {

class Time {
public:
  static float time() { return static_cast<float>(time_ns_ / 1e9); }
  static double timeAsDouble() { return static_cast<double>(time_ns_) / 1e9; }
  static float deltaTime() { return static_cast<float>(delta_ns_ / 1e9); }
  static std::int64_t timeNs() { return time_ns_; }
  static std::int64_t deltaNs() { return delta_ns_; }
  static std::int64_t frameCount() { return frame_; }

  // For the frame loop.
  static void Set(std::int64_t frame, std::int64_t time_ns, std::int64_t delta_ns) {
    frame_ = frame;
    time_ns_ = time_ns;
    delta_ns_ = delta_ns;
  }

private:
  static inline std::int64_t frame_ = 0;
  static inline std::int64_t time_ns_ = 0;
  static inline std::int64_t delta_ns_ = 0;
};

// Here, not in a source file: a program that reads the clock and makes no
// world has it too. The world is its owner's (AppRuntime's).
inline const ProcessState kFrameClockState{"the world and its frame clock", [] { Time::Set(0, 0, 0); }};

}  // namespace engine
