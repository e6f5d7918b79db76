/*
 * Gives the local date and time, either from the system's zone or from an anchor advanced by frame
 * time, and converts it to and from fixed-width text. Now picks the source by the anchored flag.
 * Set records the anchor and the frame time together, because later readings add the frame time
 * elapsed between the two calls. Both parsers share one pattern reader, which checks the fields
 * against the calendar before it builds a time point.
 */
#include "engine/core/local_clock.h"

#include <cstdio>
#include <ctime>

#include "engine/base/process_state.h"
#include "engine/core/time.h"

namespace engine {

namespace {

const ProcessState kLocalClockState{"local wall clock", [] { LocalClock::UseSystemTime(); }};

using std::chrono::days;
using std::chrono::microseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

struct Fields {
  int year, month, day, hour, minute, second;
};

// The day is checked against its month and year: 02/29/2024 passes, 02/29/2023 does not. A second
// of 60 is refused.
bool ValidFields(const Fields& f) {
  if (f.year < 1 || f.year > 9999 || f.hour > 23 || f.minute > 59 || f.second > 59) return false;
  if (f.hour < 0 || f.minute < 0 || f.second < 0) return false;
  const std::chrono::year_month_day date{std::chrono::year{f.year}, std::chrono::month{static_cast<unsigned>(f.month)},
                                         std::chrono::day{static_cast<unsigned>(f.day)}};
  return f.month >= 1 && f.day >= 1 && date.ok();
}

// Expects fields that ValidFields accepted, since a month outside 1 to 12 has no defined day
// count.
LocalClock::TimePoint FromFields(const Fields& f) {
  const std::chrono::year_month_day date{std::chrono::year{f.year}, std::chrono::month{static_cast<unsigned>(f.month)},
                                         std::chrono::day{static_cast<unsigned>(f.day)}};
  const std::chrono::local_days day{date};
  return LocalClock::TimePoint{day.time_since_epoch() + std::chrono::hours{f.hour} + std::chrono::minutes{f.minute} +
                               seconds{f.second}};
}

Fields ToFields(LocalClock::TimePoint t) {
  // Rounding down rather than toward zero keeps times before 1970 in their own day: one second
  // before the epoch gives 1969-12-31 23:59:59, not 1970-01-01 with a negative time.
  const auto day = std::chrono::floor<days>(t);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss<seconds> time{std::chrono::floor<seconds>(t - day)};
  return Fields{static_cast<int>(date.year()),          static_cast<int>(static_cast<unsigned>(date.month())),
                static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()),            static_cast<int>(time.seconds().count())};
}

// Reads exactly `digits` decimal digits at text[pos].
bool ReadNumber(std::string_view text, std::size_t& pos, int digits, int& value) {
  // Too little text fails before pos moves. A non-digit fails after it has moved, which does no
  // harm because ParsePattern stops at the first failure.
  if (pos + static_cast<std::size_t>(digits) > text.size()) return false;
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = text[pos++];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool ReadChar(std::string_view text, std::size_t& pos, char expected) {
  if (pos >= text.size() || text[pos] != expected) return false;
  ++pos;
  return true;
}

// pattern: 'Y' four digits, 'M','D','h','m','s' two digits, anything else literal.
std::optional<LocalClock::TimePoint> ParsePattern(std::string_view text, std::string_view pattern) {
  // Zeroed, so a field the pattern lacks stays 0; a pattern without a year, month or day would
  // then fail ValidFields.
  Fields f{};
  std::size_t pos = 0;
  for (const char p : pattern) {
    bool ok = true;
    switch (p) {
      case 'Y': ok = ReadNumber(text, pos, 4, f.year); break;
      case 'M': ok = ReadNumber(text, pos, 2, f.month); break;
      case 'D': ok = ReadNumber(text, pos, 2, f.day); break;
      case 'h': ok = ReadNumber(text, pos, 2, f.hour); break;
      case 'm': ok = ReadNumber(text, pos, 2, f.minute); break;
      case 's': ok = ReadNumber(text, pos, 2, f.second); break;
      default: ok = ReadChar(text, pos, p); break;
    }
    if (!ok) return std::nullopt;
  }
  // The whole text must be used up, so even one trailing space gives nullopt.
  if (pos != text.size() || !ValidFields(f)) return std::nullopt;
  return FromFields(f);
}

}  // namespace

LocalClock::TimePoint LocalClock::SystemNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t whole = std::chrono::system_clock::to_time_t(now);
  std::tm parts{};
  localtime_r(&whole, &parts);
  const auto since_epoch = std::chrono::duration_cast<microseconds>(now.time_since_epoch());
  // Adds the zone's offset at this very instant, daylight saving included, to the UTC count: with
  // tm_gmtoff at 7200, 10:00 UTC reads as 12:00.
  return TimePoint{since_epoch + seconds{parts.tm_gmtoff}};
}

LocalClock::TimePoint LocalClock::Now() {
  if (!anchored_) return SystemNow();
  // The elapsed time is cut to whole microseconds, so 1500 ns adds 1. The anchor itself does not
  // move, so the lost fractions never add up over calls.
  return anchor_ + std::chrono::duration_cast<microseconds>(nanoseconds{Time::timeNs() - anchor_frame_ns_});
}

void LocalClock::Set(TimePoint t) {
  anchored_ = true;
  anchor_ = t;
  anchor_frame_ns_ = Time::timeNs();
}

void LocalClock::UseSystemTime() {
  anchored_ = false;
  anchor_ = TimePoint{};
  anchor_frame_ns_ = 0;
}

bool LocalClock::IsAnchored() { return anchored_; }

std::string LocalClock::Format(TimePoint t) {
  const Fields f = ToFields(t);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", f.month, f.day, f.year, f.hour, f.minute, f.second);
  return text;
}

// Each number needs its full width: "01/05/2026 08:00:00" is read, "1/5/2026 08:00:00" is refused.
std::optional<LocalClock::TimePoint> LocalClock::Parse(std::string_view text) {
  return ParsePattern(text, "M/D/Y h:m:s");
}

std::optional<LocalClock::TimePoint> LocalClock::ParseIso(std::string_view text) {
  return ParsePattern(text, "Y-M-D h:m:s");
}

std::string LocalClock::FormatIso(TimePoint t) {
  const Fields f = ToFields(t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
  return text;
}

}  // namespace engine
