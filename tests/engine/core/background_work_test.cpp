// Work kept out of the frame: a worker's job is taken on the main thread
// when it is done (at once, waited for, with exact frames), a failure
// thrown on the worker comes out of Poll, a dropped job's worker ends by
// itself; a frame slice is spent when its share is over, never with exact
// frames.
#include "engine/core/background_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

class BackgroundWorkTest : public ::testing::Test {
protected:
  void TearDown() override {
    engine::BackgroundWork::SetExactFrames(false);
    EXPECT_TRUE(engine::BackgroundWork::WaitForWorkers(60s));
  }
  // Polls as a frame loop would until the job is done, within a generous deadline.
  template <class Job>
  static bool PollUntilDone(Job& job) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!job.Poll()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
};

TEST_F(BackgroundWorkTest, WithExactFramesThePollWaitsForTheWorkInItsFrame) {
  engine::BackgroundWork::SetExactFrames(true);
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  auto job = engine::WorkerJob<std::string>::Start([started] {
    started.wait();
    return std::string("read");
  });
  // The worker is let go from another thread, most likely while the main
  // thread already waits in its poll.
  std::thread release([&go] { go.set_value(); });
  EXPECT_TRUE(job->Poll()) << "the first poll waits until the work is done";
  EXPECT_EQ(job->result(), "read");
  release.join();
}

TEST_F(BackgroundWorkTest, OnTheRealClockThePollSaysNotYetUntilTheWorkIsDone) {
  std::promise<void> go;
  std::shared_future<void> released = go.get_future().share();
  std::atomic<bool> thread_was_other{false};
  const std::thread::id main = std::this_thread::get_id();
  auto job = engine::WorkerJob<int>::Start([released, main, &thread_was_other] {
    thread_was_other = std::this_thread::get_id() != main;
    released.wait();
    return 42;
  });
  EXPECT_FALSE(job->Poll());
  EXPECT_FALSE(job->Poll()) << "a frame never waits for it";
  go.set_value();
  ASSERT_TRUE(PollUntilDone(*job));
  EXPECT_EQ(job->result(), 42);
  EXPECT_TRUE(thread_was_other);
  EXPECT_TRUE(job->Poll()) << "a job taken stays done";
}

TEST_F(BackgroundWorkTest, WorkThatThrowsThrowsFromThePollOnTheMainThread) {
  engine::BackgroundWork::SetExactFrames(true);
  auto job = engine::WorkerJob<int>::Start([]() -> int { throw std::runtime_error("no such catalogue"); });
  try {
    job->Poll();
    FAIL() << "the worker's failure was not handed on";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no such catalogue");
  }
}

TEST_F(BackgroundWorkTest, AJobDroppedBeforeItIsDoneLetsItsWorkerFinishAlone) {
  std::promise<void> go;
  std::shared_future<void> released = go.get_future().share();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  {
    auto job = engine::WorkerJob<std::string>::Start([released, finished] {
      released.wait();
      finished->store(true);
      return std::string(1 << 20, 'x');
    });
    EXPECT_FALSE(job->Poll());
  }
  EXPECT_FALSE(engine::BackgroundWork::WaitForWorkers(0ms)) << "its worker still runs";
  go.set_value();
  EXPECT_TRUE(engine::BackgroundWork::WaitForWorkers(60s));
  EXPECT_TRUE(finished->load());
}

TEST_F(BackgroundWorkTest, AFrameSliceIsSpentWhenItsShareIsOverAndTheNextCallStartsAShare) {
  engine::FrameSlice slice(0ms);
  EXPECT_TRUE(slice.Spent()) << "a share of no time is over at once";
  EXPECT_FALSE(slice.Spent()) << "the first call of the next frame starts its share";
  EXPECT_TRUE(slice.Spent());

  engine::FrameSlice long_share(1h);
  for (int i = 0; i < 1000; ++i) ASSERT_FALSE(long_share.Spent());
}

TEST_F(BackgroundWorkTest, WithExactFramesASliceIsNeverSpent) {
  engine::BackgroundWork::SetExactFrames(true);
  engine::FrameSlice slice(0ms);
  for (int i = 0; i < 1000; ++i) ASSERT_FALSE(slice.Spent()) << "all of the work in one frame";
}

}  // namespace
