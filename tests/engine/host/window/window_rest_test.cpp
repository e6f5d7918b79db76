// A window at rest lists nothing: with no activity since the frame on
// screen was listed, a draw does not walk the scene. Each kind of activity
// is drawn in the draw of the frame it happened in, and what changes the
// picture with no activity at all (a caret's blink, the window exposed or
// resized) still draws. Real window under Xvfb, software renderer, virtual
// clock at the draw rate (every frame is a draw).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/frame_steps.h"
#include "engine/host/window/window_host.h"
#include "engine/net/web_request.h"
#include "engine/platform/application.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/picture_decode.h"
#include "engine/ui/widgets.h"
#include "support/http_server.h"
#include "support/pictures.h"
#include "support/x_server.h"

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Image;
using engine::Rect;

constexpr int kActFrame = 20;  // sources act at (or from) this frame
const Color kBlue = Color::Rgba(0, 0, 255);
const Color kGreen = Color::Rgba(0, 255, 0);

// Runs a routine given by the test from its Start.
class Runner : public engine::Component {
public:
  CT_COMPONENT(Runner)
  std::function<engine::Routine()> make;
  void Start() override {
    if (make) StartRoutine(make());
  }
};

// Turns its image green in one frame; in the others its Update writes
// nothing.
class GreenAt : public engine::Component {
public:
  CT_COMPONENT(GreenAt)
  Image* image = nullptr;
  void Update() override {
    if (engine::Time::frameCount() != kActFrame) return;
    image->SetColor(kGreen);
  }
};

engine::Routine After(double seconds, std::function<void()> then) {
  co_await engine::WaitForSeconds(seconds);
  then();
}

class WindowRestTest : public ::testing::Test {
protected:
  void SetUp() override {
    x_ = std::make_unique<testing_support::XServer>();
    if (!x_->ok()) GTEST_SKIP() << x_->why_not();
    x_->UseForSdl();
    ::unsetenv("CATTRANSLATOR_RENDERER");
    engine::Application::Reset();
    engine::InstallFrameSteps(world);
    Box("Background", {0, 0, 1080, 1920}, Color::Rgba(255, 0, 0));
    target = Box("Target", {100, 100, 400, 200}, kBlue);
    engine::WindowOptions options;
    options.renderer = engine::RendererChoice::Software;
    host = std::make_unique<engine::WindowHost>(options);
    std::string error;
    ASSERT_TRUE(host->Open(&error)) << error;
  }
  void TearDown() override {
    host.reset();
    engine::Application::Reset();
  }

  SceneObject* Box(const char* name, Rect r, Color color, SceneObject* parent = nullptr) {
    SceneObject* o = world.CreateObject(name, parent);
    o->SetAnchors({0, 0}, {0, 0});
    o->SetPivot({0, 0});
    o->SetPosition({r.x, r.y});
    o->SetSize({r.w, r.h});
    o->AddComponent<Image>()->SetColor(color);
    return o;
  }
  Image& image() { return *target->GetComponent<Image>(); }

  // What each frame's draw did, by frame.
  struct Frame {
    bool listed = false;
    bool presented = false;
    bool changed = false;  // the target's colour, place or sprite changed in it
  };
  // Runs frames until `done` (asked after each frame's draw) or a generous
  // wall-clock deadline for sources that wait on a real peer. `between`
  // runs after each draw too (it queues events; it writes nothing drawn).
  std::vector<Frame> Run(const std::function<bool(const std::vector<Frame>&)>& done,
                         const std::function<void(int frame)>& between = {}) {
    engine::VirtualClock clock(1, 60);
    std::vector<Frame> frames;
    std::int64_t listed = host->listed_frames(), presented = host->presented_frames();
    auto seen = std::make_tuple(image().color(), target->rect().position, image().sprite().get());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    host->RunWithClock(world, clock, {}, [&] {
      const auto now = std::make_tuple(image().color(), target->rect().position, image().sprite().get());
      frames.push_back({host->listed_frames() > listed, host->presented_frames() > presented, now != seen});
      listed = host->listed_frames();
      presented = host->presented_frames();
      seen = now;
      if (between) between(static_cast<int>(frames.size()) - 1);
      return done(frames) || std::chrono::steady_clock::now() > deadline;
    });
    return frames;
  }
  // Done once the target changed (at the source's frame or later) and 15
  // quiet frames followed.
  static bool SettledAfterAChange(const std::vector<Frame>& frames) {
    int last = -1;
    for (int i = kActFrame; i < static_cast<int>(frames.size()); ++i)
      if (frames[i].changed) last = i;
    return last >= 0 && static_cast<int>(frames.size()) - last > 15;
  }

  engine::World world;
  SceneObject* target = nullptr;
  std::unique_ptr<engine::WindowHost> host;

private:
  std::unique_ptr<testing_support::XServer> x_;
};

TEST_F(WindowRestTest, EachKindOfActivityIsDrawnInItsFrameAndTheRestListsNothing) {
  testing_support::HttpServer server;
  server.Get("/go", [](const auto&, auto& res) { res.set_content("go", "text/plain"); });
  ASSERT_TRUE(server.Start()) << server.why_not();
  const double act_s = kActFrame / 60.0;
  // Each row's helpers live under one object, gone before the next row.
  SceneObject* helpers = nullptr;
  auto run_routine = [&](std::function<engine::Routine()> make) {
    world.CreateObject("Runner", helpers)->AddComponent<Runner>()->make = std::move(make);
  };
  std::thread poster;

  struct Row {
    const char* source;
    std::function<void()> arrange;
    std::function<void(int frame)> between = {};
  };
  const std::vector<Row> rows = {
      {"a routine writes a colour", [&] { run_routine([&] { return After(act_s, [&] { image().SetColor(kGreen); }); }); }},
      {"an Update writes a colour", [&] { world.CreateObject("Green", helpers)->AddComponent<GreenAt>()->image = &image(); }},
      {"a tween moves it",
       [&] {
         auto* tween = target->AddComponent<engine::Tween>();
         tween->kind = engine::Tween::Kind::Move;
         tween->from = {100, 100};
         tween->to = {300, 100};
         tween->duration = 0.25f;
         run_routine([tween, act_s] { return After(act_s, [tween] { tween->Play(); }); });
       }},
      {"a layout places it after a sibling grew",
       [&] {
         SceneObject* row = Box("Row", {0, 800, 1080, 200}, Color::Rgba(0, 0, 0), helpers);
         auto* group = row->AddComponent<engine::LayoutGroup>();
         engine::LayoutGroup::Shape shape;
         shape.kind = engine::LayoutGroup::Kind::Horizontal;
         shape.center = false;
         group->SetShape(shape);
         SceneObject* first = Box("First", {0, 0, 100, 100}, kBlue, row);
         target->SetParent(row);
         run_routine([first, act_s] { return After(act_s, [first] { first->SetSize({300, first->rect().size.y}); }); });
       }},
      {"a click on a button",
       [&] { target->AddComponent<engine::Button>()->onClick.AddListener([&] { image().SetColor(kGreen); }); },
       [&](int frame) {
         const auto p = host->CanvasToWindow({300, 200});
         if (frame == kActFrame) host->PushMouseButton(static_cast<int>(p.x), static_cast<int>(p.y), true);
         if (frame == kActFrame + 1) host->PushMouseButton(static_cast<int>(p.x), static_cast<int>(p.y), false);
       }},
      {"a web request completes",
       [&] {
         run_routine([&]() -> engine::Routine {
           return [](Image* image, std::string url, double wait) -> engine::Routine {
             co_await engine::WaitForSeconds(wait);
             auto www = engine::WebRequest::Get(url);
             co_await www->Send();
             if (www->text() == "go") image->SetColor(kGreen);
           }(&image(), server.Url("/go"), act_s);
         });
       }},
      {"a task posted from a worker thread",
       [&] {},
       [&](int frame) {
         if (frame != kActFrame) return;
         poster = std::thread([this] { engine::MainThread::Post([this] { image().SetColor(kGreen); }); });
       }},
      {"a picture decoded on a worker lands",
       [&] {
         run_routine([&]() -> engine::Routine {
           return [](Image* image, double wait) -> engine::Routine {
             co_await engine::WaitForSeconds(wait);
             auto decode = engine::PictureDecode::Start(testing_support::EncodePng(8, 8));
             while (!decode->Poll()) co_await engine::NextFrame();
             if (decode->image()) image->SetSprite(engine::SpriteFromPixels("decoded", decode->image()));
           }(&image(), act_s);
         });
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    helpers = world.CreateObject("Helpers");
    row.arrange();
    const std::vector<Frame> frames = Run(SettledAfterAChange, row.between);
    if (poster.joinable()) poster.join();
    ASSERT_TRUE(SettledAfterAChange(frames)) << "the target never changed";
    // At rest before the source acts: nothing listed, nothing presented.
    for (int i = 5; i < kActFrame; ++i) EXPECT_FALSE(frames[i].listed || frames[i].presented) << "frame " << i;
    int changes = 0;
    for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
      if (!frames[i].changed) continue;
      ++changes;
      EXPECT_TRUE(frames[i].presented) << "the change of frame " << i << " was not drawn in its frame";
    }
    EXPECT_GE(changes, 1);
    // And at rest again once it is done.
    for (std::size_t i = frames.size() - 10; i < frames.size(); ++i)
      EXPECT_FALSE(frames[i].listed || frames[i].presented) << "frame " << i;
    // The next row starts from the same picture.
    image().SetColor(kBlue);
    image().SetSprite({});
    target->SetParent(nullptr);
    target->SetPosition({100, 100});
    if (auto* tween = target->GetComponent<engine::Tween>()) world.Destroy(tween);
    world.Destroy(helpers);
  }
}

// The window's own clock on a wall clock of the test's. A wait at rest ends
// early only when the window's event queue has something at the time given
// (a click the test pushes, or the wake of work posted from a thread), as
// the window's own wait does.
struct TestWall {
  std::int64_t now = 0;
  int waits = 0;
  std::int64_t event_at = -1;
  std::function<void()> event;  // runs once, at event_at

  engine::PacedClock::Source Source() {
    engine::PacedClock::Source s;
    s.now = [this] { return now; };
    s.sleep = [this](std::int64_t ns) {
      ++waits;
      now += ns;
    };
    s.wait_for_input = [this](std::int64_t ns) {
      ++waits;
      if (event_at >= 0 && event_at <= now + ns) {
        ns -= std::max<std::int64_t>(0, event_at - now);
        now = std::max(now, event_at);
        event_at = -1;
        event();
        if (engine::WindowHost::WaitForEvent(0)) return true;
      }
      now += ns;
      return false;
    };
    return s;
  }
};

// A quiet window sleeps until the next thing it has scheduled (here a
// routine's deadline 2 s on), instead of waking for every draw; what ends
// the sleep early lands in the frame at the wall's time, not in one of the
// frames the sleep covered, which come back to back when it ends.
TEST_F(WindowRestTest, AQuietWindowSleepsUntilItsNextDeadlineAndInputEndsTheSleepAtTheWallsTime) {
  constexpr std::int64_t kS = 1'000'000'000;
  constexpr std::int64_t kStep = kS / 300;
  constexpr std::int64_t kDrawPeriod = kS / 60;
  constexpr std::int64_t kAt = kS * 23 / 10;  // wall time of the click or post
  std::thread poster;
  struct Row {
    const char* what;
    std::int64_t expected;  // when the change is due, on the wall
    std::function<void(TestWall&)> arrange;
  };
  const std::vector<Row> rows = {
      {"a routine's deadline", 2 * kS,
       [&](TestWall&) {
         world.CreateObject("Runner", target)->AddComponent<Runner>()->make = [&] {
           return After(2.0, [&] { image().SetColor(kGreen); });
         };
       }},
      {"a click", kAt,
       [&](TestWall& wall) {
         auto* button = target->AddComponent<engine::Button>();
         button->onClick.AddListener([&] { image().SetColor(kGreen); });
         wall.event_at = kAt;
         wall.event = [&] {
           const auto p = host->CanvasToWindow({300, 200});
           host->PushMouseButton(static_cast<int>(p.x), static_cast<int>(p.y), true);
           host->PushMouseButton(static_cast<int>(p.x), static_cast<int>(p.y), false);
         };
       }},
      {"work posted from a thread", kAt,
       [&](TestWall& wall) {
         wall.event_at = kAt;
         wall.event = [&] {
           poster = std::thread([this] { engine::MainThread::Post([this] { image().SetColor(kGreen); }); });
           poster.join();
         };
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    image().SetColor(kBlue);
    TestWall wall;
    row.arrange(wall);
    engine::PacedClock clock([] { return 300; }, wall.Source());
    struct Seen {
      std::int64_t time, wall;
      bool changed, presented;
    };
    std::vector<Seen> frames;
    std::int64_t presented = host->presented_frames();
    Color seen = image().color();
    int waits_at_rest = -1;
    host->RunWithClock(world, clock, {}, [&] {
      frames.push_back({engine::Time::timeNs(), wall.now, image().color() != seen, host->presented_frames() > presented});
      seen = image().color();
      presented = host->presented_frames();
      if (waits_at_rest < 0 && wall.now >= kS / 2) waits_at_rest = wall.waits;
      return wall.now >= 3 * kS;
    });
    ASSERT_FALSE(frames.empty());
    // Every frame on its step: the sleep's frames were owed, not a stall.
    for (std::size_t n = 0; n < frames.size(); ++n)
      ASSERT_EQ(frames[n].time, static_cast<std::int64_t>(n) * kS / 300) << "frame " << n;
    const auto change = std::find_if(frames.begin(), frames.end(), [](const Seen& f) { return f.changed; });
    ASSERT_NE(change, frames.end()) << "the target never changed";
    EXPECT_TRUE(change->presented) << "the change was not drawn in its frame";
    // On time on the wall (the clock's zero is a step before the wall's).
    EXPECT_GE(change->wall + kStep, row.expected);
    EXPECT_LT(change->wall, row.expected + kDrawPeriod) << "drawn late";
    EXPECT_LE(change->time, row.expected + 2 * kStep) << "delivered in the future?";
    EXPECT_GE(change->time + 2 * kStep, row.expected) << "delivered in a frame the sleep covered";
    // From 0.5 s to 3 s, mostly at rest: a few waits, not one a draw (150).
    EXPECT_LT(wall.waits - waits_at_rest, 30);
    if (auto* button = target->GetComponent<engine::Button>()) world.Destroy(button);
    for (const auto& child : target->children()) world.Destroy(child.get());
  }
}

// A caret blinks with time alone: a window showing one does not sleep past
// a blink, though nothing counts as activity.
TEST_F(WindowRestTest, ABlinkingCaretIsDrawnOnTimeByAWindowOnItsOwnClock) {
  SceneObject* field_object = Box("Field", {100, 1500, 880, 150}, Color::Rgba(255, 255, 255));
  field_object->AddComponent<engine::Text>()->SetFontSize(60);
  field_object->AddComponent<engine::InputField>()->SetFocused(true);
  TestWall wall;
  engine::PacedClock clock([] { return 300; }, wall.Source());
  std::vector<std::int64_t> presents;  // wall times
  std::int64_t presented = host->presented_frames();
  host->RunWithClock(world, clock, {}, [&] {
    if (host->presented_frames() > presented) presents.push_back(wall.now);
    presented = host->presented_frames();
    return wall.now >= 3'000'000'000;
  });
  // It blinks every half second: drawn at about 0.5, 1, 1.5, 2 and 2.5 s.
  ASSERT_GE(presents.size(), 5u);
  for (std::size_t i = 1; i < presents.size(); ++i)
    EXPECT_LT(presents[i] - presents[i - 1], 600'000'000) << "a blink missed after " << presents[i - 1];
}

TEST_F(WindowRestTest, ABlinkingCaretAndWindowEventsDrawWithNoActivity) {
  // A focused field's caret blinks with time alone: every draw lists, and
  // the blink is presented.
  SceneObject* field_object = Box("Field", {100, 1500, 880, 150}, Color::Rgba(255, 255, 255));
  auto* text = field_object->AddComponent<engine::Text>();
  text->SetFontSize(60);
  auto* field = field_object->AddComponent<engine::InputField>();
  field->SetFocused(true);
  std::vector<Frame> frames = Run([](const auto& f) { return f.size() >= 90; });
  int listed = 0, presented = 0;
  for (std::size_t i = 5; i < frames.size(); ++i) {
    listed += frames[i].listed;
    presented += frames[i].presented;
  }
  EXPECT_EQ(listed, 85);
  EXPECT_GE(presented, 2) << "the caret's blink (every half second) was not drawn";

  // Unfocused, the same window rests; then an expose and a resize each draw
  // though nothing in the world changed.
  field->SetFocused(false);
  const engine::WindowBox box = host->Geometry();
  // Done 15 frames after a draw that followed the resize (which reaches the
  // window as an event from the X server, in its own time).
  auto resized_and_drawn = [](const std::vector<Frame>& f) {
    for (std::size_t i = 41; i + 15 < f.size(); ++i)
      if (f[i].presented) return true;
    return false;
  };
  frames = Run(resized_and_drawn, [&](int frame) {
    if (frame == 20) host->PushExpose();
    if (frame == 40) host->SetGeometry({box.x, box.y, box.w - 60, box.h - 100});
  });
  for (int i = 5; i < 20; ++i) EXPECT_FALSE(frames[i].listed) << "frame " << i;
  auto drew_between = [&](int from, int to) {
    for (int i = from; i < to; ++i)
      if (frames[i].presented) return true;
    return false;
  };
  EXPECT_TRUE(drew_between(21, 24)) << "the exposed window was not drawn again";
  EXPECT_TRUE(drew_between(41, static_cast<int>(frames.size()))) << "the resized window was not drawn again";
  EXPECT_FALSE(frames.back().listed);
}

}  // namespace
