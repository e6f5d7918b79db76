#pragma once
// The device's local date and time (wall clock, in the local time zone).
//
// In a window the clock is the system's local time. A host may anchor it
// instead: from then on it reads the anchor plus the frame time that has
// passed since (Time::timeNs), so a headless run sees the same dates on
// every machine and a scenario can move the clock to test expiries.
// Main thread only.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class LocalClock {
public:
  // Microseconds since 1970 in 64 bits reach far beyond the years 1 to 9999
  // that the text forms hold (nanoseconds would end at 1677 and 2262).
  using TimePoint = std::chrono::local_time<std::chrono::microseconds>;

  // The current local date and time.
  static TimePoint Now();

  // Anchors the clock at t as of the current frame time. In a window the
  // clock then follows the real clock from t on.
  static void Set(TimePoint t);
  // Back to the system's local time (the default).
  static void UseSystemTime();
  // Whether Set anchored the clock.
  static bool IsAnchored();

  // The culture's default text form, to the second: "MM/dd/yyyy HH:mm:ss"
  // (12/23/2026 18:05:09). Fractions of a second are dropped.
  static std::string Format(TimePoint t);
  // What Format writes, with a real calendar date; nullopt for anything else.
  static std::optional<TimePoint> Parse(std::string_view text);

  // "YYYY-MM-DD HH:MM:SS", the form settings and scenarios use;
  // nullopt for anything else.
  static std::optional<TimePoint> ParseIso(std::string_view text);
  static std::string FormatIso(TimePoint t);

  // The system's local time, whatever the anchor.
  static TimePoint SystemNow();

private:
  static inline bool anchored_ = false;
  static inline TimePoint anchor_{};
  static inline std::int64_t anchor_frame_ns_ = 0;
};

}  // namespace engine
