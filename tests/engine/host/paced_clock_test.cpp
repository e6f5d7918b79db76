// The window's clock on a fake wall clock: frames where a virtual clock of
// the same rate puts them, one wake per rest, input ending a rest, a change
// of rate, and a stalled process moved up to the wall (and said so).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/host/clock.h"

namespace engine {
namespace {

constexpr std::int64_t kStep = 1'000'000'000 / 300;
constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kS = 1'000'000'000;

// Frame n at 300 frames a second, as the headless host steps: n / 300 s to
// the nanosecond below, not n whole-nanosecond steps.
std::int64_t At300(std::int64_t n) { return n * kS / 300; }

// A wall clock that only moves when the clock under test waits (or a test
// moves it); it records every wait. Input can be set to arrive at a time.
struct FakeWall {
  std::int64_t now = 5 * kMs;  // the clock's zero is wherever it starts
  std::vector<std::int64_t> waits;
  std::int64_t input_at = -1;

  PacedClock::Source Source() {
    PacedClock::Source s;
    s.now = [this] { return now; };
    s.sleep = [this](std::int64_t ns) {
      waits.push_back(ns);
      now += ns;
    };
    s.wait_for_input = [this](std::int64_t ns) {
      waits.push_back(ns);
      if (input_at >= 0 && input_at <= now + ns) {
        now = input_at > now ? input_at : now;
        input_at = -1;
        return true;
      }
      now += ns;
      return false;
    };
    return s;
  }
};

TEST(PacedClockTest, FramesComeAtExactStepsAndWaitForTheirTime) {
  FakeWall wall;
  PacedClock clock([] { return 300; }, wall.Source());
  EXPECT_EQ(clock.NextFrameTime(), 0);
  wall.now += 150 * kMs;  // the first frame builds the scene: no stall
  EXPECT_EQ(clock.NextFrameTime(), At300(1));
  const std::int64_t frame1_wall = wall.now;
  for (std::int64_t n = 2; n <= 600; ++n) {
    wall.now += 100'000;  // each frame's own work, 0.1 ms
    ASSERT_EQ(clock.NextFrameTime(), At300(n)) << "frame " << n;
  }
  // Not at rest: the clock woke once per frame after the first and never ran
  // ahead of the wall, nor fell behind it by more than the frame's work.
  EXPECT_EQ(wall.waits.size(), 599u);
  EXPECT_EQ(wall.now - frame1_wall, At300(600) - At300(1));
  EXPECT_EQ(clock.TakeStall(), 0);
}

// A whole-nanosecond step (3,333,333 ns) would put frame 300 100 ns short of
// a second, so a one-second wait would end a frame late; the frames are the
// virtual clock's, to the nanosecond, for every rate.
TEST(PacedClockTest, FramesAreTheVirtualClocksOfTheSameRate) {
  for (const int fps : {60, 144, 300, 1000}) {
    FakeWall wall;
    PacedClock paced([fps] { return fps; }, wall.Source());
    VirtualClock virtual_clock(1, fps);
    for (int n = 0; n <= 3 * fps; ++n) ASSERT_EQ(paced.NextFrameTime(), virtual_clock.NextFrameTime()) << fps << " fps, frame " << n;
  }
}

TEST(PacedClockTest, ARateChangeStepsFromTheLastFrame) {
  FakeWall wall;
  int fps = 60;
  PacedClock clock([&fps] { return fps; }, wall.Source());
  ASSERT_EQ(clock.NextFrameTime(), 0);
  ASSERT_EQ(clock.NextFrameTime(), kS / 60);
  fps = 300;
  EXPECT_EQ(clock.NextFrameTime(), kS / 60 + At300(1));
  EXPECT_EQ(clock.NextFrameTime(), kS / 60 + At300(2));
}

TEST(PacedClockTest, AtRestEveryFrameStillComesButTheProcessWakesOncePerRest) {
  FakeWall wall;
  PacedClock clock([] { return 300; }, wall.Source());
  std::int64_t t = clock.NextFrameTime();
  std::vector<std::int64_t> times{t};
  // A host drawing at 60 frames a second, at rest after each draw.
  std::int64_t last_draw = t;
  const std::int64_t draw_period = 1'000'000'000 / 60 - kMs;
  clock.RestUntil(last_draw + draw_period);
  for (int i = 0; i < 300; ++i) {
    t = clock.NextFrameTime();
    times.push_back(t);
    if (t - last_draw >= draw_period) {
      last_draw = t;
      clock.RestUntil(last_draw + draw_period);
    }
  }
  for (std::size_t n = 0; n < times.size(); ++n) ASSERT_EQ(times[n], At300(static_cast<std::int64_t>(n)));
  // 300 frames, five per draw: 60 wakes, each to the frame the draw is due at.
  EXPECT_EQ(wall.waits.size(), 60u);
  EXPECT_TRUE(clock.resting());
  // The wall never lags a frame handed out: frames are run when due or late
  // (the clock's start is one step before frame 1, which was due at once).
  EXPECT_GE(wall.now - (5 * kMs - At300(1)), times.back());
}

TEST(PacedClockTest, InputEndsARestAndItsFramesCatchUpToTheWall) {
  FakeWall wall;
  PacedClock clock([] { return 300; }, wall.Source());
  ASSERT_EQ(clock.NextFrameTime(), 0);
  ASSERT_EQ(clock.NextFrameTime(), At300(1));
  clock.RestUntil(100 * kMs);
  wall.input_at = 5 * kMs + 7 * kMs;  // 7 ms into the clock's time
  EXPECT_EQ(clock.NextFrameTime(), At300(2));
  EXPECT_FALSE(clock.resting());
  EXPECT_EQ(clock.NextFrameTime(), At300(3));
  // Caught up: the next frame is waited for on its own.
  const std::size_t waits = wall.waits.size();
  EXPECT_EQ(clock.NextFrameTime(), At300(4));
  EXPECT_EQ(wall.waits.size(), waits + 1);
  EXPECT_EQ(wall.now - 5 * kMs, At300(4) - At300(1));
}

// A rest far longer than a stall, ended by its time or by input: the frames
// it covered are owed, not late. They come back to back at their own steps,
// with no stall, and all but the last are told as catching up, so a host
// reads input and draws only in the frame at the wall's time.
TEST(PacedClockTest, ALongRestsFramesComeBackToBackWithNoStall) {
  for (const bool input : {false, true}) {
    SCOPED_TRACE(input ? "input ends the rest" : "the rest runs out");
    FakeWall wall;
    PacedClock clock([] { return 300; }, wall.Source());
    ASSERT_EQ(clock.NextFrameTime(), 0);
    ASSERT_EQ(clock.NextFrameTime(), At300(1));
    EXPECT_FALSE(clock.CatchingUp());
    clock.RestUntil(3 * kS);
    if (input) wall.input_at = 5 * kMs + 1'200 * kMs;
    // The frame at the wall's time: 1.2 s after frame 1, or the rest's end.
    const std::int64_t last = input ? 361 : 900;
    for (std::int64_t n = 2; n <= last; ++n) {
      ASSERT_EQ(clock.NextFrameTime(), At300(n)) << "frame " << n;
      ASSERT_EQ(clock.TakeStall(), 0) << "frame " << n;
      ASSERT_EQ(clock.CatchingUp(), n < last) << "frame " << n;
    }
    EXPECT_EQ(wall.waits.size(), 1u) << "one wait for the whole rest";
    // Caught up: the next frame is waited for on its own.
    EXPECT_EQ(clock.NextFrameTime(), At300(last + 1));
    EXPECT_FALSE(clock.CatchingUp());
  }
}

TEST(PacedClockTest, AFrameFarBehindTheWallIsMovedUpToIt) {
  FakeWall wall;
  PacedClock clock([] { return 300; }, wall.Source());
  ASSERT_EQ(clock.NextFrameTime(), 0);
  ASSERT_EQ(clock.NextFrameTime(), At300(1));
  wall.now += 2'000 * kMs;  // the process was stopped for two seconds
  const std::int64_t resumed = At300(1) + 2'000 * kMs;
  EXPECT_EQ(clock.NextFrameTime(), resumed);
  EXPECT_EQ(clock.TakeStall(), resumed - At300(2)) << "how far behind its step the frame came";
  EXPECT_EQ(clock.TakeStall(), 0) << "a stall is told once";
  EXPECT_EQ(clock.NextFrameTime(), resumed + At300(1));
  // Behind by less than the limit, the frames keep their steps.
  wall.now += PacedClock::kMaxLagNs / 2;
  EXPECT_EQ(clock.NextFrameTime(), resumed + At300(2));
  EXPECT_EQ(clock.TakeStall(), 0);
}

// A replay moves a virtual clock as the stall moved the window's: the same
// frames, and the same stall told.
TEST(PacedClockTest, AVirtualClockStalledToTheSameTimeGivesTheSameFrames) {
  FakeWall wall;
  PacedClock paced([] { return 300; }, wall.Source());
  VirtualClock replay(1, 300);
  std::vector<std::int64_t> window_frames, replay_frames;
  std::int64_t window_stall = 0, replay_stall = 0;
  for (int n = 0; n < 50; ++n) {
    if (n == 20) wall.now += 250 * kMs;
    window_frames.push_back(paced.NextFrameTime());
    window_stall += paced.TakeStall();
  }
  for (int n = 0; n < 50; ++n) {
    if (n == 20) replay.StallTo(window_frames[20]);
    replay_frames.push_back(replay.NextFrameTime());
    replay_stall += replay.TakeStall();
  }
  EXPECT_EQ(replay_frames, window_frames);
  EXPECT_EQ(replay_stall, window_stall);
  EXPECT_GT(window_stall, PacedClock::kMaxLagNs);
}

}  // namespace
}  // namespace engine
