/*
 * Hands out frame times in whole nanoseconds, either by arithmetic alone or by waiting on the
 * steady wall clock. The virtual and paced clocks keep an origin and a step count and work out
 * each time afresh through StepTime. A stall, or in the paced clock a change of rate, moves the
 * origin and restarts the count. RealClock instead spaces a frame from the one before it.
 * ParseFrameStep turns text into the fraction a fixed-step clock takes.
 */
#include "engine/host/clock.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace engine {
namespace {
std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// Multiplies before dividing, so the one rounding (down, for k of zero or more) never adds up:
// with 1/60, k = 1 gives 16,666,666 and k = 3 gives exactly 50,000,000. den must not be zero.
std::int64_t StepTime(std::int64_t k, std::int64_t num, std::int64_t den) {
  __extension__ using Wide = __int128;  // k * num * 1e9 overflows 64 bits
  const Wide t = static_cast<Wide>(k) * num * 1'000'000'000 / den;
  return static_cast<std::int64_t>(t);
}

VirtualClock::VirtualClock(std::int64_t num, std::int64_t den) : num_(num), den_(den) {}

std::int64_t VirtualClock::NextFrameTime() {
  const std::int64_t step = origin_ + StepTime(k_, num_, den_);
  // With steps of 1/10 s and k_ = 3, StallTo(450 ms) beats the step at 300 ms: the stall is 150
  // ms, this frame comes at 450 ms and the next at 550 ms.
  if (stall_to_ > step) {
    stall_ns_ = stall_to_ - step;
    origin_ = stall_to_;
    k_ = 0;
  }
  // A request lasts for one frame, even when it was too early to have an effect.
  stall_to_ = -1;
  return origin_ + StepTime(k_++, num_, den_);
}

void VirtualClock::StallTo(std::int64_t time_ns) { stall_to_ = time_ns; }

std::optional<FrameStep> ParseFrameStep(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<FrameStep> {
    if (error) *error = "bad frame step \"" + std::string(text) + "\": " + why;
    return std::nullopt;
  };
  if (const auto slash = text.find('/'); slash != std::string_view::npos) {
    std::int64_t num = 0, den = 0;
    const std::string_view a = text.substr(0, slash), b = text.substr(slash + 1);
    auto r1 = std::from_chars(a.data(), a.data() + a.size(), num);
    auto r2 = std::from_chars(b.data(), b.data() + b.size(), den);
    if (r1.ec != std::errc() || r1.ptr != a.data() + a.size() || r2.ec != std::errc() ||
        r2.ptr != b.data() + b.size())
      return fail("expected N/M with whole numbers");
    if (den == 0) return fail("division by zero");
    if (num <= 0 || den < 0) return fail("must be positive");
    if (num > den) return fail("must be at most one second");
    return FrameStep{num, den};
  }
  std::string s(text);
  double scale = 1;
  // "ms" is tried first because "4ms" also ends in "s".
  if (s.ends_with("ms")) {
    scale = 1e-3;
    s.resize(s.size() - 2);
  } else if (s.ends_with("s")) {
    s.resize(s.size() - 1);
  }
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // For an empty string strtod stops at the start, which is also the end, so emptiness needs its
  // own test.
  if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v)) return fail("not a number");
  const double seconds = v * scale;
  if (!(seconds > 0)) return fail("must be positive");
  if (seconds > 1) return fail("must be at most one second");
  const std::int64_t ns = std::llround(seconds * 1e9);
  if (ns <= 0) return fail("shorter than a nanosecond");
  return FrameStep{ns, 1'000'000'000};
}

RealClock::RealClock(std::function<int()> target_fps) : target_fps_(std::move(target_fps)), start_(SteadyNs()) {}

std::int64_t RealClock::NextFrameTime() {
  std::int64_t now = SteadyNs() - start_;
  if (last_ >= 0) {
    int fps = target_fps_ ? target_fps_() : 60;
    if (fps <= 0 || fps > 1000) fps = 1000;
    // The slot counts from when the last frame really came, so a late frame delays those after it
    // and none are made up.
    const std::int64_t slot = last_ + 1'000'000'000 / fps;
    if (now < slot) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(slot - now));
      now = SteadyNs() - start_;
    }
  }
  last_ = now;
  return now;
}

PacedClock::PacedClock(std::function<int()> target_fps, Source source)
    : target_fps_(std::move(target_fps)), source_(std::move(source)) {
  if (!source_.now) source_.now = SteadyNs;
  if (!source_.sleep)
    source_.sleep = [](std::int64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); };
  if (!source_.wait_for_input)
    source_.wait_for_input = [sleep = source_.sleep](std::int64_t ns) {
      sleep(ns);
      return false;
    };
}

std::int64_t PacedClock::NextFrameTime() {
  int fps = target_fps_ ? target_fps_() : 60;
  if (fps <= 0 || fps > 1000) fps = 1000;
  if (!started_) {
    // The first frame is the clock's zero, as a virtual clock's is.
    started_ = true;
    fps_ = fps;
    return 0;
  }
  if (!paced_) {
    // The first frame builds the scene and its first picture, which may take
    // longer than a stall: the wall clock's pacing starts when it is done,
    // with frame 1 due at once.
    paced_ = true;
    // Starting one step in the past makes Now() equal Frame(1) at this moment, so frame 1 needs no
    // wait.
    start_ = source_.now() - StepTime(1, 1, fps);
    fps_ = fps;
  }
  if (fps != fps_) {
    origin_ = Frame(k_);
    k_ = 0;
    fps_ = fps;
  }
  std::int64_t now = Now();
  const std::int64_t next = Frame(k_ + 1);
  if (next > now && rest_until_ > next) {
    // The first frame at or past the rest's end; every frame before it is
    // handed out on that one wake.
    __extension__ using Wide = __int128;
    const Wide ahead = static_cast<Wide>(rest_until_ - origin_) * fps_;
    // Rounds up to a whole step: at 60 fps a rest ending 50,000,000 ns after the origin gives k =
    // 3, and one nanosecond more gives k = 4.
    const std::int64_t k = static_cast<std::int64_t>((ahead + 999'999'999) / 1'000'000'000);
    const std::int64_t wake = Frame(k);
    while (now < wake) {
      if (source_.wait_for_input(wake - now)) {
        rest_until_ = -1;
        now = Now();
        break;
      }
      now = Now();
    }
    owed_until_ = now;
  }
  while (now < next) {
    source_.sleep(next - now);
    now = Now();
  }
  // Frames up to owed_until_ are late only because of the rest, so they skip this test and keep
  // their own times.
  if (next > owed_until_ && now - next > kMaxLagNs) {
    stall_ns_ = now - next;
    origin_ = now;
    k_ = 0;
    catching_up_ = false;
    return now;
  }
  ++k_;
  catching_up_ = Frame(k_ + 1) <= owed_until_;
  return next;
}

}  // namespace engine
