// Work handed to the main thread from other threads runs there, once, in
// the order each thread posted it, at the start of a later frame.
#include "engine/core/main_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/frame_loop.h"

namespace {

class MainThreadTest : public ::testing::Test {
protected:
  void SetUp() override { engine::MainThread::Clear(); }
  void TearDown() override { engine::MainThread::Clear(); }
  engine::World world_;
  engine::VirtualClock clock_{1, 60};
  engine::FrameLoop loop_{world_, clock_};
};

TEST_F(MainThreadTest, WorkFromManyThreadsRunsOnceEachOnTheMainThreadInPostingOrder) {
  constexpr int kThreads = 4;
  constexpr int kEach = 2000;
  const std::thread::id main = std::this_thread::get_id();
  std::vector<std::vector<int>> seen(kThreads);  // touched on the main thread only
  int off_main = 0;
  std::atomic<bool> go{false};
  std::atomic<int> posted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kEach; ++i) {
        engine::MainThread::Post([&, t, i] {
          if (std::this_thread::get_id() != main) ++off_main;
          seen[t].push_back(i);
        });
        ++posted;
      }
    });
  }
  go = true;
  // The main thread runs frames while the others post: each frame takes
  // what has arrived so far.
  while (posted < kThreads * kEach) loop_.Step();
  for (std::thread& t : threads) t.join();
  loop_.Step();
  EXPECT_EQ(off_main, 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kEach)) << "thread " << t;
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
}

TEST_F(MainThreadTest, WorkPostedWhileTheQueueRunsWaitsForTheNextFrame) {
  std::vector<std::int64_t> frames;
  engine::MainThread::Post([&] {
    frames.push_back(world_.frame());
    engine::MainThread::Post([&] { frames.push_back(world_.frame()); });
  });
  loop_.Step();
  ASSERT_EQ(frames.size(), 1u);
  loop_.Step();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1], frames[0] + 1);
}

}  // namespace
