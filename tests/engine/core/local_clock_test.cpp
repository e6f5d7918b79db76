/*
 * Covers a local clock that follows the system until LocalClock::Set anchors it, after which it
 * moves on with the frame time given to Time::Set. The tests also check two text forms, month
 * first and year first, which must read back as written. Both classes are driven through static
 * calls, so the fixture resets them around each test.
 */
#include "engine/core/local_clock.h"

#include <gtest/gtest.h>

#include "engine/core/time.h"

namespace {

using engine::LocalClock;
using engine::Time;
using namespace std::chrono_literals;

class LocalClockTest : public ::testing::Test {
protected:
  LocalClockTest() { Time::Set(0, 0, 0); }
  ~LocalClockTest() override {
    LocalClock::UseSystemTime();
    Time::Set(0, 0, 0);
  }
};

TEST_F(LocalClockTest, AnAnchoredClockAdvancesWithFrameTime) {
  Time::Set(10, 2'000'000'000, 0);
  LocalClock::Set(*LocalClock::ParseIso("2026-03-01 10:00:00"));
  // Only the second argument, in nanoseconds, moves the clock: 2.0 s to 2.5 s adds 500 ms, while
  // the first argument going from 10 to 20 adds nothing.
  Time::Set(20, 2'500'000'000, 0);
  EXPECT_EQ(LocalClock::Now(), *LocalClock::ParseIso("2026-03-01 10:00:00") + 500ms);
  // Crossing midnight and a leap day.
  LocalClock::Set(*LocalClock::ParseIso("2028-02-28 23:59:59"));
  // Set anchored at frame time 2.5 s, so 4.5 s is two seconds on: 23:59:59 becomes 00:00:01 on the
  // 29th.
  Time::Set(21, 4'500'000'000, 0);
  EXPECT_EQ(LocalClock::FormatIso(LocalClock::Now()), "2028-02-29 00:00:01");
}

TEST_F(LocalClockTest, TheTextFormReadsBackToTheSecond) {
  // The text form has no fraction, so the 750 ms are dropped, not rounded up.
  const auto t = *LocalClock::ParseIso("2026-12-23 18:05:09") + 750ms;
  const std::string text = LocalClock::Format(t);
  EXPECT_EQ(text, "12/23/2026 18:05:09");
  EXPECT_EQ(LocalClock::Parse(text), *LocalClock::ParseIso("2026-12-23 18:05:09"));
  const auto now = LocalClock::SystemNow();
  EXPECT_EQ(LocalClock::Parse(LocalClock::Format(now)), std::chrono::floor<std::chrono::seconds>(now));
}

TEST_F(LocalClockTest, DatesFromTheYearOneTo9999ReadBackAsWritten) {
  // Outside 1677 to 2262 a count of nanoseconds would overflow.
  for (const char* iso : {"0001-01-01 00:00:00", "1676-12-31 23:59:59", "2262-04-12 00:00:00", "2300-06-13 10:00:00",
                          "9999-12-31 23:59:59"}) {
    const auto t = LocalClock::ParseIso(iso);
    ASSERT_TRUE(t) << iso;
    EXPECT_EQ(LocalClock::FormatIso(*t), iso);
    EXPECT_EQ(LocalClock::Parse(LocalClock::Format(*t)), t) << iso;
  }
  EXPECT_EQ(LocalClock::Format(*LocalClock::ParseIso("2300-06-13 10:00:00")), "06/13/2300 10:00:00");
  LocalClock::Set(*LocalClock::ParseIso("9999-12-31 23:59:58"));
  // 1.5 s after 23:59:58 is 23:59:59.5, still in the year 9999 and printed without rounding.
  Time::Set(1, 1'500'000'000, 0);
  EXPECT_EQ(LocalClock::FormatIso(LocalClock::Now()), "9999-12-31 23:59:59");
}

TEST_F(LocalClockTest, TextsThatAreNotADateAndTimeAreRefused) {
  for (const char* text : {"", "12/23/2026", "13/01/2026 10:00:00", "02/29/2027 10:00:00", "12/23/2026 24:00:00",
                           "12/23/2026 10:60:00", "12/23/2026 10:00:61", "1/2/2026 10:00:00", "12/23/2026 10:00:00 ",
                           "12-23-2026 10:00:00", "+1/23/2026 10:00:00", "23.12.2026 10:00:00", "12/23/2026 10:00:0x"})
    EXPECT_FALSE(LocalClock::Parse(text)) << text;
  for (const char* text : {"2026-1-01 10:00:00", "2026-04-31 10:00:00", "2026-01-01T10:00:00", "0000-01-01 00:00:00"})
    EXPECT_FALSE(LocalClock::ParseIso(text)) << text;
}

TEST_F(LocalClockTest, TheSystemClockIsTheDefaultAndFollowsTheRealClock) {
  EXPECT_FALSE(LocalClock::IsAnchored());
  const auto before = LocalClock::SystemNow();
  const auto now = LocalClock::Now();
  EXPECT_GE(now, before);
  EXPECT_LT(now - before, 5s);
}

}  // namespace
