/*
 * Runs coroutines owned by components and checks in which frame and order the world's scheduler
 * resumes them, and what ends them early. A routine test calls Use to pick a frame rate, which
 * builds a virtual clock, a frame loop and an object with a Probe, then starts routines and steps
 * the loop. Probe's routines leave their trace in steps, resumed or a vector the test passes in,
 * while FrameCounter::live tells whether their frames were destroyed. The last test stands apart
 * and checks the parsing of a frame step.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/base/log.h"
#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/frame_loop.h"
#include "engine/routine/routine.h"

namespace {

using engine::RoutineId;
using engine::NextFrame;
using engine::Routine;
using engine::WaitForSeconds;

// Counts live routine frames, so a leaked or doubly destroyed frame shows.
struct FrameCounter {
  static inline int live = 0;
  FrameCounter() { ++live; }
  // A copy has its own destructor call, so it must count up too, or live would fall below the true
  // number.
  FrameCounter(const FrameCounter&) { ++live; }
  ~FrameCounter() { --live; }
};

class Probe : public engine::Component {
public:
  CT_COMPONENT(Probe)

  std::vector<std::int64_t> resumed;  // frames
  // Shared by the routines of one probe, so a test that runs several reads their sum.
  int steps = 0;

  // The counter is a local of the coroutine, so it lives in the coroutine's frame across the wait
  // and is destroyed with it, whether the routine finishes or is stopped halfway. One step means
  // started, two mean resumed.
  Routine WaitSeconds(double s) {
    FrameCounter counter;
    ++steps;
    co_await WaitForSeconds(s);
    ++steps;
    resumed.push_back(world().frame());
  }
  Routine WaitFrame() {
    FrameCounter counter;
    co_await NextFrame();
    resumed.push_back(world().frame());
  }
  // Has no end of its own: a test must stop it or lose its owner before live can return to 0. The
  // step is counted before the wait, so the start itself counts as one.
  Routine Forever(double every) {
    FrameCounter counter;
    for (;;) {
      ++steps;
      co_await WaitForSeconds(every);
    }
  }
  Routine DeactivateSelf() {
    FrameCounter counter;
    ++steps;
    co_await NextFrame();
    ++steps;
    sceneObject().SetActive(false);
    ++steps;  // still runs: the frame goes at its next suspension
    co_await NextFrame();
    ++steps;  // never
  }
  // The frame keeps only the pointer, so the caller's vector must outlive the routine. There is no
  // FrameCounter here; tests that use this look at the scheduler's live_count or the order
  // instead.
  Routine Record(int tag, double s, std::vector<int>* order) {
    co_await WaitForSeconds(s);
    order->push_back(tag);
  }
  // The tag doubles as an index into frames, so that vector needs at least the largest tag plus
  // one entries.
  Routine RecordFrame(int tag, double s, std::vector<int>* order, std::vector<std::int64_t>* frames) {
    co_await WaitForSeconds(s);
    order->push_back(tag);
    (*frames)[static_cast<std::size_t>(tag)] = world().frame();
  }
  Routine NeverWaits() {
    FrameCounter counter;
    ++steps;
    // This makes the function a coroutine; without a co_return or co_await in the body it would be
    // a plain function that returns no Routine.
    co_return;
  }
  Routine ThrowsAfter(double s) {
    FrameCounter counter;
    ++steps;
    co_await WaitForSeconds(s);
    ++steps;
    // Thrown after the wait, so the exception is raised while the loop resumes the routine and not
    // inside the StartRoutine call.
    throw std::runtime_error("the cat knocked it over");
  }
  // In its turn of a pass: starts a new routine and stops another.
  Routine StartAndStop(double s, RoutineId* victim, RoutineId* started, std::vector<int>* order) {
    co_await WaitForSeconds(s);
    order->push_back(1);
    *started = StartRoutine(Record(3, 0, order));
    // The id is read through the pointer only now, because the test starts the victim after this
    // routine and fills the id in then.
    StopRoutine(*victim);
  }
};

// The members are declared so that destruction runs in the reverse order: the loop first, then the
// clock, then the world that both the loop and the object depend on.
class RoutineTest : public ::testing::Test {
protected:
  // The count is static and outlasts a test; without the reset, a frame leaked in one test would
  // fail those after it.
  void SetUp() override { FrameCounter::live = 0; }
  // Must come before any use of the pointers below, which are null until then. It is not part of
  // SetUp because the frame rate differs from test to test. The clock's step is the fraction
  // 1/fps.
  void Use(std::int64_t fps) {
    clock_ = std::make_unique<engine::VirtualClock>(1, fps);
    loop_ = std::make_unique<engine::FrameLoop>(world_, *clock_);
    object_ = world_.CreateObject("probe");
    probe_ = object_->AddComponent<Probe>();
  }
  engine::World world_;
  std::unique_ptr<engine::VirtualClock> clock_;
  std::unique_ptr<engine::FrameLoop> loop_;
  engine::SceneObject* object_ = nullptr;
  Probe* probe_ = nullptr;
};

struct WaitCase {
  const char* what;
  std::int64_t fps;
  double seconds;  // < 0: a frame wait
  std::int64_t expected_frame;
};

class RoutineWaitTable : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaitTable, AWaitStartedInFrameZeroResumesInTheExpectedFrame) {
  const WaitCase c = GetParam();
  Use(c.fps);
  loop_->Step([&] {
    probe_->StartRoutine(c.seconds < 0 ? probe_->WaitFrame() : probe_->WaitSeconds(c.seconds));
  });
  // Two seconds of frames, twice the longest wait in the table, so a routine that resumed a second
  // time would show in the size check.
  loop_->RunFrames(2 * c.fps);
  ASSERT_EQ(probe_->resumed.size(), 1u) << c.what;
  EXPECT_EQ(probe_->resumed[0], c.expected_frame) << c.what;
  EXPECT_EQ(FrameCounter::live, 0);
}

// The expected frame is the first one at or past the deadline, and at the earliest the one after
// the start. At 60 fps, 0.5 s is exactly 30 frames, while 0.501 s is 30.06 and so gives 31. The
// 1/300 s case would slip to frame 2 if rounding put its deadline after the time of frame 1.
INSTANTIATE_TEST_SUITE_P(
    Waits, RoutineWaitTable,
    ::testing::Values(WaitCase{"0 s at 300 fps", 300, 0.0, 1}, WaitCase{"one frame at 300 fps", 300, -1, 1},
                      WaitCase{"1/300 s at 300 fps", 300, 1.0 / 300, 1}, WaitCase{"0.5 s at 300 fps", 300, 0.5, 150},
                      WaitCase{"1 s at 300 fps", 300, 1.0, 300}, WaitCase{"0 s at 60 fps", 60, 0.0, 1},
                      WaitCase{"one frame at 60 fps", 60, -1, 1}, WaitCase{"0.5 s at 60 fps", 60, 0.5, 30},
                      WaitCase{"1 s at 60 fps", 60, 1.0, 60}, WaitCase{"0.501 s at 60 fps", 60, 0.501, 31}));

TEST_F(RoutineTest, TheFirstStepRunsDuringTheStartCall) {
  Use(300);
  // No frame has been run here, so the one step can only come from StartRoutine itself.
  probe_->StartRoutine(probe_->WaitSeconds(1));
  EXPECT_EQ(probe_->steps, 1);
}

TEST_F(RoutineTest, ARoutineThatNeverWaitsEndsDuringTheStartCall) {
  Use(300);
  RoutineId c = probe_->StartRoutine(probe_->NeverWaits());
  // A routine that is over before StartRoutine returns leaves nothing to stop or ask about, so the
  // id is empty.
  EXPECT_FALSE(c);
  EXPECT_EQ(probe_->steps, 1);
  EXPECT_EQ(FrameCounter::live, 0);  // its frame is gone already
  EXPECT_EQ(world_.scheduler().live_count(), 0u);
}

TEST_F(RoutineTest, AZeroSecondWaitStillLastsUntilTheNextFrame) {
  Use(300);
  // Negative zero compares equal to zero, so it must be taken as a zero wait, not as a negative
  // one.
  RoutineId c = probe_->StartRoutine(probe_->WaitSeconds(-0.0));
  EXPECT_TRUE(world_.scheduler().IsRunning(c));
  loop_->RunFrames(2);
  EXPECT_FALSE(world_.scheduler().IsRunning(c));
  EXPECT_EQ(FrameCounter::live, 0);
}

TEST_F(RoutineTest, AnExceptionEndsOnlyItsRoutineWithAnErrorLine) {
  Use(300);
  engine::LogCapture log;
  RoutineId thrower = probe_->StartRoutine(probe_->ThrowsAfter(0.1));
  RoutineId other = probe_->StartRoutine(probe_->Forever(0.05));
  // 60 frames at 300 fps are 0.2 s, well past the throw at 0.1 s, so the other routine has also
  // had turns after the failure.
  loop_->RunFrames(60);
  EXPECT_FALSE(world_.scheduler().IsRunning(thrower));
  EXPECT_TRUE(world_.scheduler().IsRunning(other));
  EXPECT_EQ(log.Count(engine::Channel::Error, "A routine failed: the cat knocked it over"), 1);
  // The endless routine has to go first; a count above 0 after this could only be the thrower's
  // frame.
  probe_->StopAllRoutines();
  EXPECT_EQ(FrameCounter::live, 0);  // the thrower's locals were destroyed too
}

TEST_F(RoutineTest, ARoutineStartedOrStoppedDuringAPassKeepsThePassWhole) {
  Use(100);
  std::vector<int> order;
  RoutineId victim{}, started{};
  // Both due in the same frame (0.1 s); the first stops the second before
  // its turn, and what it starts runs its first step at once, its wait later.
  probe_->StartRoutine(probe_->StartAndStop(0.1, &victim, &started, &order));
  // Same deadline as the routine above but suspended later, so its turn comes second in the pass,
  // after it has been stopped.
  victim = probe_->StartRoutine(probe_->Record(2, 0.1, &order));
  loop_->RunFrames(11);  // frames 0..10: 0.1 s is frame 10
  EXPECT_EQ(order, std::vector<int>{1});
  EXPECT_FALSE(world_.scheduler().IsRunning(victim));
  EXPECT_TRUE(world_.scheduler().IsRunning(started));
  // The routine tagged 3 began its zero wait inside frame 10, so it is due in this step, frame 11,
  // and not in the pass that started it.
  loop_->Step();
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  EXPECT_EQ(world_.scheduler().live_count(), 0u);
}

TEST_F(RoutineTest, ARepeatingOneSecondWaitTicksOncePerSecondWithoutDrift) {
  Use(60);
  loop_->Step([&] { probe_->StartRoutine(probe_->Forever(1.0)); });
  loop_->RunUntil(10'000'000'000);  // 10 s
  // Steps fall at 0, 1, 2 and so on to 10 s. If each wait ended one frame late, the tenth would
  // end at about 10.17 s and the count would be 10.
  EXPECT_EQ(probe_->steps, 11);      // the start plus one per second
}

TEST_F(RoutineTest, DeactivatingTheOwnerEndsItsRoutinesAndReactivatingDoesNotRevive) {
  Use(300);
  probe_->StartRoutine(probe_->Forever(0.1));
  probe_->StartRoutine(probe_->Forever(0.2));
  loop_->RunFor(0.5);
  object_->SetActive(false);
  EXPECT_EQ(FrameCounter::live, 0);
  const int steps = probe_->steps;
  object_->SetActive(true);
  // One second covers ten periods of the first routine and five of the second, so a revived
  // routine would raise steps.
  loop_->RunFor(1);
  EXPECT_EQ(probe_->steps, steps);
}

TEST_F(RoutineTest, DeactivatingAnAncestorEndsTheRoutinesBelowIt) {
  Use(300);
  engine::SceneObject* parent = world_.CreateObject("parent");
  object_->SetParent(parent);
  probe_->StartRoutine(probe_->Forever(0.1));
  // Only the parent's own flag is changed; the probe's object stops being active through its
  // ancestor, and that must end routines just as its own flag does.
  parent->SetActive(false);
  EXPECT_EQ(FrameCounter::live, 0);
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsItsRoutinesAtTheEndOfTheFrame) {
  Use(300);
  probe_->StartRoutine(probe_->Forever(0.1));
  world_.Destroy(object_);
  EXPECT_EQ(FrameCounter::live, 1);  // deferred
  // The destroy is carried out within this step, so object_ and probe_ must not be used from here
  // on.
  loop_->Step();
  EXPECT_EQ(FrameCounter::live, 0);
  loop_->RunFor(1);  // nothing touches the destroyed owner (ASan would tell)
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnerFinishesItsStepThenEnds) {
  Use(300);
  probe_->StartRoutine(probe_->DeactivateSelf());
  loop_->RunFrames(5);
  // One step at the start, one on resuming and one after SetActive; the fourth, past the next
  // wait, is not reached.
  EXPECT_EQ(probe_->steps, 3);
  EXPECT_EQ(FrameCounter::live, 0);
}

TEST_F(RoutineTest, StopCoroutineEndsOneRoutineAndLeavesTheOthers) {
  Use(300);
  RoutineId a = probe_->StartRoutine(probe_->WaitSeconds(0.5));
  probe_->StartRoutine(probe_->WaitSeconds(0.5));
  probe_->StopRoutine(a);
  loop_->RunFor(1);
  // Both routines had the same deadline, so the single entry is that of the one not stopped.
  EXPECT_EQ(probe_->resumed.size(), 1u);
  EXPECT_EQ(FrameCounter::live, 0);
}

TEST_F(RoutineTest, StopAllCoroutinesEndsOnlyThatComponentsRoutines) {
  Use(300);
  engine::SceneObject* other_object = world_.CreateObject("other");
  Probe* other = other_object->AddComponent<Probe>();
  // Interleaved owners, with routines that end, are stopped one by one and
  // whose slots are taken again before the owner's routines all stop.
  for (int i = 0; i < 6; ++i) {
    probe_->StartRoutine(probe_->WaitSeconds(0.5));
    other->StartRoutine(other->WaitSeconds(0.5));
  }
  const RoutineId short_one = probe_->StartRoutine(probe_->WaitSeconds(0.01));
  const RoutineId stopped = other->StartRoutine(other->WaitSeconds(0.5));
  other->StopRoutine(stopped);
  // Long enough for the 0.01 s wait and too short for the 0.5 s ones, which stay suspended.
  loop_->RunFor(0.1);  // the short one ends
  EXPECT_FALSE(world_.scheduler().IsRunning(short_one));
  for (int i = 0; i < 3; ++i) other->StartRoutine(other->WaitSeconds(0.5));  // in the freed slots
  probe_->StopAllRoutines();
  probe_->StopAllRoutines();  // nothing left to stop
  loop_->RunFor(1);
  EXPECT_EQ(probe_->resumed.size(), 1u);  // only the short one
  // Six from the loop plus the three started later, whose waits end at about 0.6 s; the one
  // stopped by its id adds none.
  EXPECT_EQ(other->resumed.size(), 9u);
  EXPECT_EQ(FrameCounter::live, 0);
}

TEST_F(RoutineTest, DueRoutinesResumeByDeadlineThenBySuspensionOrder) {
  // At 10 fps a frame lasts 0.1 s, so deadlines of 0.21 s and 0.25 s fall into the same frame and
  // their order within it can be seen.
  Use(10);
  std::vector<int> order;
  probe_->StartRoutine(probe_->Record(1, 0.25, &order));
  probe_->StartRoutine(probe_->Record(2, 0.21, &order));
  probe_->StartRoutine(probe_->Record(3, 0.25, &order));
  probe_->StartRoutine(probe_->Record(4, 0.0, &order));
  loop_->RunFor(1);  // 2 and 1 and 3 are all due in the frame at 0.3 s
  // The zero wait ends frames earlier. Of the other three, 2 has the earliest deadline, and 1 and
  // 3 tie at 0.25 s, so the one suspended first goes first.
  EXPECT_EQ(order, (std::vector<int>{4, 2, 1, 3}));
}

// Waits from a frame to minutes, so some sit beyond the scheduler's near
// horizon of a few seconds and have to move closer as time passes.
TEST_F(RoutineTest, LongAndShortWaitsResumeInTheirFirstFrameAndInDeadlineOrder) {
  Use(60);
  struct Tagged {
    int tag;
    double seconds;
    std::int64_t frame;  // first frame at or past the deadline
  };
  // The frame is the wait times 60, rounded up: 4.26 s gives 255.6 and so 256, and 9.99 s gives
  // 599.4 and so 600. Tags 11 and 5 thus share frame 600 and must run by deadline, 11 first, while
  // 6 and 7 tie exactly and keep their starting order.
  const std::vector<Tagged> waits{{1, 100.0, 6000}, {2, 4.5, 270},  {3, 4.25, 255}, {4, 0.3, 18},
                                  {5, 10.0, 600},   {6, 4.3, 258},  {7, 4.3, 258},  {8, 65.5, 3930},
                                  {9, 4.26, 256},   {10, 0.0, 1}, {11, 9.99, 600}};
  std::vector<int> order;
  // One entry more than there are waits, since tags start at 1 and serve as indexes. A routine
  // that never resumed would leave its -1.
  std::vector<std::int64_t> frames(waits.size() + 1, -1);
  loop_->Step([&] {
    for (const Tagged& w : waits) probe_->StartRoutine(probe_->RecordFrame(w.tag, w.seconds, &order, &frames));
  });
  loop_->RunFor(101);
  for (const Tagged& w : waits) EXPECT_EQ(frames[static_cast<std::size_t>(w.tag)], w.frame) << "wait of " << w.seconds << " s";
  EXPECT_EQ(order, (std::vector<int>{10, 4, 3, 9, 6, 7, 2, 11, 5, 8, 1}));
}

// What a host that sleeps while the world is quiet wakes for: the earliest
// live wait, near or beyond the wheel's horizon; a stopped routine's wait
// no longer counts; a frame wait is due at once.
TEST_F(RoutineTest, TheNextDeadlineIsTheEarliestLiveWait) {
  Use(60);
  constexpr std::int64_t kS = 1'000'000'000;
  EXPECT_EQ(world_.NextDeadline(), 0) << "the probe waits to start";
  loop_->Step();
  EXPECT_EQ(world_.NextDeadline(), INT64_MAX) << "nothing waits";
  RoutineId soon, later;
  loop_->Step([&] {
    probe_->StartRoutine(probe_->WaitSeconds(65.5));  // beyond the wheel
    later = probe_->StartRoutine(probe_->WaitSeconds(10));
    soon = probe_->StartRoutine(probe_->WaitSeconds(0.3));
  });
  // The time of the step just run, from which the three waits started inside it are measured.
  const std::int64_t t0 = loop_->now_ns();
  // Integer arithmetic: the product comes first, as 3 / 10 alone would be 0.
  EXPECT_EQ(world_.NextDeadline(), t0 + kS * 3 / 10);
  probe_->StopRoutine(soon);
  EXPECT_EQ(world_.NextDeadline(), t0 + 10 * kS);
  // Of the 65.5 s wait 60.5 s remain after this, and of the 10 s wait 5 s, so stopping the latter
  // must bring the far one to the front.
  loop_->RunFor(5);
  probe_->StopRoutine(later);
  EXPECT_EQ(world_.NextDeadline(), t0 + kS * 655 / 10) << "the far wait, still in the heap or moved into the wheel";
  probe_->StartRoutine(probe_->WaitFrame());
  EXPECT_EQ(world_.NextDeadline(), loop_->now_ns()) << "a frame wait is due in the next frame";
  // With the 5 s above this makes 66 s, past the last deadline at 65.5 s, so nothing is left
  // waiting.
  loop_->RunFor(61);
  EXPECT_EQ(world_.NextDeadline(), INT64_MAX);
}

// A clock that stalls (a machine waking from sleep) and jumps far ahead.
class ListClock final : public engine::Clock {
public:
  explicit ListClock(std::vector<std::int64_t> times) : times_(std::move(times)) {}
  // Hands out one listed time in nanoseconds per frame. Asking for more frames than are listed
  // makes at() throw instead of reading past the end.
  std::int64_t NextFrameTime() override { return times_.at(next_++); }

private:
  std::vector<std::int64_t> times_;
  std::size_t next_ = 0;
};

TEST_F(RoutineTest, AJumpOfTheClockResumesEverythingPassedInDeadlineOrder) {
  // Called for the probe and its world; the loop it builds is never stepped here, since the one
  // below drives the same world with the listed times.
  Use(60);
  ListClock clock({0, 20'000'000'000, 20'001'000'000, 29'000'000'000, 40'000'000'000});
  engine::FrameLoop loop(world_, clock);
  std::vector<int> order;
  std::vector<std::int64_t> frames(8, -1);
  loop.Step([&] {
    for (auto [tag, s] : std::vector<std::pair<int, double>>{{1, 15}, {2, 0.5}, {3, 30}, {4, 7}, {5, 3}, {6, 19.9999}})
      probe_->StartRoutine(probe_->RecordFrame(tag, s, &order, &frames));
  });
  loop.Step();
  // Frame 1 is at 20 s, past all the deadlines but the one at 30 s. The five run in one pass from
  // 0.5 s to 19.9999 s, whatever order they were started in.
  EXPECT_EQ(order, (std::vector<int>{2, 5, 4, 1, 6}));
  loop.Step();
  loop.Step();
  // Frames 2 and 3 are at 20.001 s and 29 s, still short of 30 s; frame 4 at 40 s is the first to
  // reach it.
  EXPECT_EQ(frames[3], -1);
  loop.Step();
  EXPECT_EQ(frames[3], 4);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectRunsNothing) {
  Use(300);
  object_->SetActive(false);
  // Calling WaitSeconds only creates the coroutine; its body begins in StartRoutine, which here
  // refuses. That is why even the first step is not counted.
  RoutineId c = probe_->StartRoutine(probe_->WaitSeconds(0.1));
  EXPECT_FALSE(c);
  EXPECT_EQ(probe_->steps, 0);
  EXPECT_EQ(FrameCounter::live, 0);
}

class OperationProbe : public engine::Component {
public:
  CT_COMPONENT(OperationProbe)
  std::int64_t resumed_frame = -1;
  // Takes a pointer so that a test can complete or destroy the very operation being awaited.
  Routine Await(engine::AsyncOperation* op) {
    co_await engine::WaitFor(*op);
    resumed_frame = world().frame();
  }
};

TEST_F(RoutineTest, AnOperationWaitResumesInTheFrameAfterCompletion) {
  Use(300);
  auto* p = object_->AddComponent<OperationProbe>();
  engine::AsyncOperation op;
  p->StartRoutine(p->Await(&op));
  // Runs frames 0 to 9, so the completion below falls in frame 10 and the resumption in 11. The
  // check in between shows that Complete does not resume the waiter on the spot.
  loop_->RunFrames(10);
  EXPECT_EQ(p->resumed_frame, -1);
  loop_->Step([&] { op.Complete(); });  // frame 10
  EXPECT_EQ(p->resumed_frame, -1);
  loop_->Step();
  EXPECT_EQ(p->resumed_frame, 11);
}

TEST_F(RoutineTest, AWaitOnAnOperationAlreadyDoneResumesNextFrame) {
  Use(300);
  auto* p = object_->AddComponent<OperationProbe>();
  engine::AsyncOperation op;
  op.Complete();
  loop_->Step([&] { p->StartRoutine(p->Await(&op)); });
  loop_->Step();
  // Started in frame 0 with the operation done, the routine still suspends for a frame and does
  // not run straight on.
  EXPECT_EQ(p->resumed_frame, 1);
}

TEST_F(RoutineTest, ADestroyedOperationWakesItsWaiterAndAStoppedWaiterLeavesItsOperation) {
  Use(300);
  auto* p = object_->AddComponent<OperationProbe>();
  // The operation goes while awaited: the routine resumes next frame
  // instead of hanging (and never reads the operation again).
  auto op = std::make_unique<engine::AsyncOperation>();
  p->StartRoutine(p->Await(op.get()));
  // Frames 0 to 2 pass with the operation alive, which puts the reset in frame 3.
  loop_->RunFrames(3);
  loop_->Step([&] { op.reset(); });  // frame 3
  loop_->Step();
  EXPECT_EQ(p->resumed_frame, 4);

  // The waiter goes first: completing or destroying the operation later
  // touches nothing.
  p->resumed_frame = -1;
  auto second = std::make_unique<engine::AsyncOperation>();
  RoutineId waiter = p->StartRoutine(p->Await(second.get()));
  p->StopRoutine(waiter);
  second->Complete();
  second.reset();
  loop_->RunFrames(3);
  EXPECT_EQ(p->resumed_frame, -1);
  EXPECT_EQ(world_.scheduler().live_count(), 0u);
}

TEST(FrameStepTest, ParsesFractionsDecimalsAndRejectsNonsense) {
  // Well-formed text is not enough: 2 is a plain number and is refused, as are zero, a negative
  // fraction, a zero divisor and nan, which common number parsers accept.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"1/300", true}, {"1/60", true}, {"0.004", true}, {"4ms", true}, {"0.5s", true},
               {"0", false},    {"-1/60", false}, {"2", false},  {"abc", false}, {"1/0", false},
               {"", false},     {"1/x", false},  {"nan", false}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(engine::ParseFrameStep(c.text, &error).has_value(), c.ok) << c.text << " " << error;
    // A refusal must say why, so the error text is checked for these cases only.
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

}  // namespace
