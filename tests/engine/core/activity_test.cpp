// What counts as activity in a frame: an Update or a routine step counts
// unless it says it changed nothing, and the layout pass skips only frames
// with nothing counted since a pass that moved nothing, in a test loop and
// in a headless scenario run.
#include "engine/core/activity.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/frame_loop.h"
#include "engine/host/frame_steps.h"
#include "engine/host/headless_host.h"
#include "engine/host/scenario.h"
#include "engine/routine/routine.h"
#include "engine/ui/widgets.h"

namespace {

// Each frame's Update and routine step either write or say they changed
// nothing, as told.
class Worker : public engine::Component {
public:
  CT_COMPONENT(Worker)
  bool update_quiet = true;
  bool routine_quiet = true;
  bool routine = false;
  void Start() override {
    if (routine) StartCoroutine(Loop());
  }
  void Update() override {
    if (update_quiet) ChangedNothing();
  }

private:
  engine::Routine Loop() {
    for (;;) {
      co_await engine::NextFrame();
      if (routine_quiet) ChangedNothing();
    }
  }
};

TEST(ActivityTest, UpdatesAndRoutineStepsCountUnlessTheySayTheyChangedNothing) {
  struct Case {
    const char* name;
    bool update_quiet, routine, routine_quiet;
    bool counts;
  };
  const std::vector<Case> cases = {
      {"a quiet Update", true, false, false, false},
      {"an Update that wrote", false, false, false, true},
      {"a quiet Update and a quiet routine step", true, true, true, false},
      {"a quiet Update and a routine step that wrote", true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::World world;
    engine::VirtualClock clock(1, 60);
    engine::FrameLoop loop(world, clock);
    loop.SetOutsideWrites(false);
    auto* worker = world.CreateObject("Worker")->AddComponent<Worker>();
    worker->update_quiet = c.update_quiet;
    worker->routine = c.routine;
    worker->routine_quiet = c.routine_quiet;
    loop.RunFrames(3);  // starts it and its routine
    const std::uint64_t before = engine::Activity::Count();
    loop.RunFrames(5);
    EXPECT_EQ(engine::Activity::Count() != before, c.counts);
  }
}

// A left-aligned horizontal row of two children, the first 100 wide: the
// layout pass puts the second at the first's width.
std::pair<engine::GameObject*, engine::GameObject*> MakeRow(engine::World& world) {
  engine::GameObject* row = world.CreateObject("Row");
  auto* group = row->AddComponent<engine::LayoutGroup>();
  group->kind = engine::LayoutGroup::Kind::Horizontal;
  group->center = false;
  engine::GameObject* first = world.CreateObject("First", row);
  engine::GameObject* second = world.CreateObject("Second", row);
  first->rect().size = {100, 10};
  return {first, second};
}

TEST(ActivityTest, TheLayoutPassSkipsQuietFramesOnlyWhereNothingWritesOutsideThem) {
  for (const bool outside_writes : {true, false}) {
    SCOPED_TRACE(outside_writes ? "writes between frames" : "writes only in dispatches");
    engine::World world;
    engine::InstallFrameSteps(world);
    engine::VirtualClock clock(1, 60);
    engine::FrameLoop loop(world, clock);
    loop.SetOutsideWrites(outside_writes);
    auto [first, second] = MakeRow(world);
    loop.RunFrames(3);
    ASSERT_FLOAT_EQ(second->rect().position.x, 100);
    const std::uint64_t settled = engine::Activity::Count();
    loop.RunFrames(3);
    // Settled, the pass itself counts nothing.
    if (!outside_writes) {
      EXPECT_EQ(engine::Activity::Count(), settled);
    }

    // A write with no dispatch: a test's or a tool's between two frames.
    first->rect().size.x = 250;
    loop.RunFrames(1);
    // Where such writes may happen the pass runs; where the host vouches
    // that none do, it is skipped (this write broke that promise).
    EXPECT_FLOAT_EQ(second->rect().position.x, outside_writes ? 250 : 100);
  }
}

TEST(ActivityTest, AHeadlessScenarioRunCountsItsLinesNotItsFrames) {
  engine::World world;
  engine::InstallFrameSteps(world);
  engine::HeadlessHost host(world, engine::FrameStep{1, 60}, nullptr);
  auto [first, second] = MakeRow(world);
  std::string error;
  const auto scenario = engine::ParseScenario("at 3 quit\n", "test", &error);
  ASSERT_TRUE(scenario) << error;
  host.RunUntil(500'000'000);
  ASSERT_FLOAT_EQ(second->rect().position.x, 100);

  // Some 150 frames in which nothing happens: the run's start and its one
  // line count, its frames do not (so the layout pass rests).
  const std::uint64_t before = engine::Activity::Count();
  const std::int64_t frames_before = host.frames();
  ASSERT_EQ(host.Run(*scenario), 0);
  EXPECT_GT(host.frames() - frames_before, 140);
  EXPECT_LT(engine::Activity::Count() - before, 10u);

  // After the run the caller may write the model again: the frames it
  // steps itself see the write.
  first->rect().size.x = 250;
  host.RunUntil(host.now_ns() + 100'000'000);
  EXPECT_FLOAT_EQ(second->rect().position.x, 250);
}

}  // namespace
