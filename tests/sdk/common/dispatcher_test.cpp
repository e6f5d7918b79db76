#include "sdk/common/dispatcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/consent/consent_form_view.h"
#include "sdk/sdk_fixture.h"

namespace {

using sdk::Dispatcher;

class DispatcherTest : public sdk_test::SdkWorld {};

TEST_F(DispatcherTest, WorkRunsOnceByDeadlineThenOrderNeverInTheFrameThatScheduledIt) {
  std::vector<std::string> ran;
  Frames(1);  // t = 0
  // A clock step is 0.01 s, so work scheduled at t = 0 comes due in the sixth frame, t = 0.05.
  // Equal deadlines fall back on scheduling order, b before c.
  Dispatcher::After(0.05, [&] { ran.push_back("b at 0.05"); });
  Dispatcher::Post([&] { ran.push_back("a next frame"); });
  Dispatcher::After(0.05, [&] { ran.push_back("c at 0.05, scheduled later"); });
  // A negative delay gains no priority: this still runs after the Post made before it.
  Dispatcher::After(-1, [&] { ran.push_back("d next frame too"); });
  EXPECT_TRUE(ran.empty());
  Frames(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"a next frame", "d next frame too"}));
  RunFor(0.03);  // t = 0.04
  EXPECT_EQ(ran.size(), 2u);
  Frames(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"a next frame", "d next frame too", "b at 0.05",
                                           "c at 0.05, scheduled later"}));
  RunFor(1);
  EXPECT_EQ(ran.size(), 4u);
  EXPECT_EQ(Dispatcher::pending(), 0u);
}

// A window that sleeps while its world is quiet wakes for the earliest
// piece of work, however it was scheduled.
TEST_F(DispatcherTest, TheWorldsNextDeadlineIsTheEarliestWork) {
  Frames(1);
  EXPECT_EQ(world_.NextDeadline(), INT64_MAX);
  const std::int64_t now = loop_.now_ns();
  Dispatcher::After(2.5, [] {});
  Dispatcher::After(0.75, [] {});
  EXPECT_EQ(world_.NextDeadline(), now + 750'000'000);
  Dispatcher::Post([] {});
  EXPECT_EQ(world_.NextDeadline(), now) << "due in the next frame";
  Frames(1);
  EXPECT_EQ(world_.NextDeadline(), now + 750'000'000);
  RunFor(3);
  EXPECT_EQ(world_.NextDeadline(), INT64_MAX);
}

TEST_F(DispatcherTest, WorkScheduledByRunningWorkWaitsForALaterFrameAndResetDropsEverything) {
  int inner = 0;
  Frames(1);
  Dispatcher::Post([&] { Dispatcher::Post([&] { ++inner; }); });
  Frames(1);
  EXPECT_EQ(inner, 0);
  Frames(1);
  EXPECT_EQ(inner, 1);
  Dispatcher::After(0.5, [&] { ++inner; });
  // The pending work is due in 0.5 s, inside the second run below, so an unchanged count shows
  // that it was dropped.
  Dispatcher::Reset();
  RunFor(1);
  EXPECT_EQ(inner, 1);
}

}  // namespace

namespace {

// The stand-ins' screens go into the world the dispatcher was installed
// in, and into none once it is reset: no world is left over from a run.
TEST_F(DispatcherTest, TheScreensWorldIsTheInstalledOneUntilReset) {
  EXPECT_EQ(Dispatcher::world(), &world_);
  {
    sdk::consent::ConsentFormView form(Dispatcher::world(), [] {}, [] {});
    EXPECT_NE(world_.FindPath("ConsentForm/Card/Accept"), nullptr);
  }
  Frames(1);  // the form's object goes at the frame's end
  EXPECT_EQ(world_.FindPath("ConsentForm"), nullptr);
  Dispatcher::Reset();
  EXPECT_EQ(Dispatcher::world(), nullptr);
  sdk::consent::ConsentFormView none(Dispatcher::world(), [] {}, [] {});
  EXPECT_EQ(world_.FindPath("ConsentForm"), nullptr);
}

}  // namespace
