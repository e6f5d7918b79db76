// The whole app in a real window under an X server of its own (Xvfb),
// driven by real input events on a virtual clock, and judged by the frames
// it presents: the toast after a click on the record button, the bars while
// it is held, the answer popup 5.2 s after a long press in the cat-to-human
// direction, Escape closing the settings screen, and a feedback typed and
// sent reaching a mail server on loopback.
#include <gtest/gtest.h>

#include "support/smtp_test_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "app/app_runtime.h"
#include "app/feedback/rate_us.h"
#include "app/shell/bellwick_manager.h"
#include "app/translator/app_manager.h"
#include "app/translator/audio_viz.h"
#include "app/window/app_in_window.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/window/window_host.h"
#include "engine/mail/mail_client.h"
#include "engine/platform/settings.h"
#include "engine/base/log.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/widgets.h"


namespace {

using engine::SceneObject;
using engine::PixelImage;
using engine::Rect;
using engine::Vec2;


struct Rgb {
  int r, g, b;
};

// The frame's pixel at a canvas point (the window is the default 540 x 960).
Rgb PixelAt(const PixelImage& frame, Vec2 canvas) {
  const int x = static_cast<int>(canvas.x * frame.width / engine::kCanvasWidth);
  const int y = static_cast<int>(canvas.y * frame.height / engine::kCanvasHeight);
  const std::size_t i = (static_cast<std::size_t>(y) * frame.width + x) * 4;
  return {frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2]};
}
bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
// Pixels of a canvas rectangle within `tolerance` of a colour.
int CountNear(const PixelImage& frame, Rect canvas, Rgb colour, int tolerance) {
  const float sx = frame.width / engine::kCanvasWidth, sy = frame.height / engine::kCanvasHeight;
  int n = 0;
  for (int y = static_cast<int>(canvas.y * sy); y < static_cast<int>((canvas.y + canvas.h) * sy); ++y)
    for (int x = static_cast<int>(canvas.x * sx); x < static_cast<int>((canvas.x + canvas.w) * sx); ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * frame.width + x) * 4;
      n += Near({frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2]}, colour, tolerance);
    }
  return n;
}
Vec2 Centre(const Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

constexpr Rgb kCream{255, 244, 230};  // the answer bubble
constexpr Rgb kInk{43, 33, 64};       // the answer's text
constexpr Rgb kWhite{255, 255, 255};  // the toast's text
constexpr Rgb kToast{43, 33, 64};     // the toast's pill, nearly opaque
constexpr Rgb kOrange{255, 138, 61};  // bars while recording

// Frames of 40 ms: every wait of the app is a whole number of them.
constexpr std::int64_t kFps = 25;
constexpr int FramesOf(double seconds) { return static_cast<int>(seconds * kFps + 0.5); }
// The loading overlay goes at 10 s.
constexpr int kAfterSplash = FramesOf(10) + 2;

// A test's timeline in frames, numbered from 1: what to do in a frame's
// input step (an event pushed there is handled in the next frame) and
// what to look at once a frame is drawn.
struct Script {
  std::map<int, std::vector<std::function<void()>>> input;
  std::map<int, std::vector<std::function<void()>>> drawn;
  std::function<void(int)> every_frame;  // after each frame, with its number
};

class AppWindowTest : public testing_app::AppInWindowTest {
protected:
  void SetUp() override {
    StartXServer();
    if (IsSkipped()) return;

    app::AppOptions options;
    options.headless = true;  // a fresh data folder and a reachable network, as in the other app tests
    options.load_user_settings = false;
    // The app's own screens: no test ad covers them.
    options.scenario_settings = {{"system_language", "English"}, {"language", "English"}, {"ads_network", "scripted"}, {"ads_fill", "false"}};
    testing_app::KeepToTheTest(options);
    OpenApp(options);
    if (HasFatalFailure()) return;
    ASSERT_EQ(host_->RendererName(), "software");
  }

  engine::World& world() { return runtime_.world(); }
  SceneObject* Find(const std::string& path) { return world().FindPath(path); }

  // Runs the app on a virtual clock through the script's last frame.
  void Run(const Script& script) {
    int last = 0;
    for (const auto* part : {&script.input, &script.drawn})
      if (!part->empty()) last = std::max(last, part->rbegin()->first);
    engine::VirtualClock clock(1, kFps);
    int frame = 0;
    host_->RunWithClock(
        world(), clock,
        [&] {
          if (auto it = script.input.find(frame + 1); it != script.input.end())
            for (const auto& action : it->second) action();
        },
        [&] {
          ++frame;
          if (script.every_frame) script.every_frame(frame);
          if (auto it = script.drawn.find(frame); it != script.drawn.end())
            for (const auto& look : it->second) look();
          return frame >= last;
        });
    EXPECT_EQ(frame, last);
  }
  // The mouse's left button down or up at the centre of an object.
  void Push(SceneObject* target, bool down) {
    const Vec2 w = host_->CanvasToWindow(Centre(engine::WorldRect(*target)));
    host_->PushMouseButton(static_cast<int>(w.x), static_cast<int>(w.y), down);
  }
  PixelImage Frame() {
    std::optional<PixelImage> frame = host_->Capture();
    EXPECT_TRUE(frame.has_value());
    return frame.value_or(PixelImage{});
  }
};

TEST_F(AppWindowTest, AClickOnTheRecordButtonShowsTheHoldToRecordToastForTwoSeconds) {
  SceneObject* rec = app::APPManager::instance->recbutton.Get();
  SceneObject* host = Find("Canvas/PopMessage");
  const Rect toast = engine::WorldRect(*host->GetChild(0));  // the template's place is every toast's
  const Vec2 pill{toast.x + 40, toast.y + 20};
  const int press = kAfterSplash, release = press + FramesOf(0.2);
  int shown_at = -1, gone_at = -1;
  std::optional<PixelImage> before, with, after;

  Script script;
  script.drawn[press - 1] = {[&] { before = Frame(); }};
  script.input[press] = {[&] { Push(rec, true); }};
  script.input[release] = {[&] { Push(rec, false); }};
  script.every_frame = [&](int frame) {
    const bool up = host->childCount() > 1;
    if (up && shown_at < 0) shown_at = frame;
    if (!up && shown_at > 0 && gone_at < 0) gone_at = frame;
  };
  script.drawn[release + FramesOf(1)] = {[&] { with = Frame(); }};
  script.drawn[release + FramesOf(2.5)] = {[&] { after = Frame(); }};
  Run(script);

  ASSERT_EQ(shown_at, release + 1) << "the toast comes with the release, the frame after its event was pushed";
  EXPECT_EQ(gone_at, shown_at + FramesOf(2)) << "a toast lasts two seconds";
  EXPECT_TRUE(log_.Contains(engine::Channel::Trace, "toast Press and Hold to record!"));
  ASSERT_TRUE(before && with && after);
  EXPECT_EQ(CountNear(*before, toast, kWhite, 24), 0);
  EXPECT_TRUE(Near(PixelAt(*with, pill), kToast, 16)) << "the toast's pill is not at its place";
  EXPECT_GT(CountNear(*with, toast, kWhite, 24), 150) << "no text on the toast";
  EXPECT_EQ(CountNear(*after, toast, kWhite, 24), 0);
  EXPECT_TRUE(Near(PixelAt(*after, pill), PixelAt(*before, pill), 6));
}

TEST_F(AppWindowTest, AHeldPressInCatToHumanJumpsTheBarsAndShowsTheAnswer5Point2SecondsAfterTheRelease) {
  app::APPManager& translator = *app::APPManager::instance;
  SceneObject* to_human = Find("Canvas/MainScreen/Translator/TranslatorPanel/CatToHumanButton");
  SceneObject* rec = translator.recbutton.Get();
  SceneObject* popup = translator.popup_msg.Get();
  auto* button = rec->GetComponent<engine::Button>();
  const auto& bars = world().FindObjectOfType<app::AudioViz>()->bars;
  auto orange_bars = [&](const PixelImage& frame) {
    int n = 0;
    for (const auto& bar : bars) n += Near(PixelAt(frame, Centre(engine::WorldRect(*bar))), kOrange, 30);
    return n;
  };
  const Rect bubble = engine::WorldRect(*popup);
  const Vec2 body{bubble.x + 70, bubble.y + 300};  // the bubble, left of its text
  const Rect text = engine::WorldRect(*translator.answer);

  const int press = kAfterSplash + 4, release = press + FramesOf(1.6), answer = release + 1 + FramesOf(5.2);
  bool blocked = false, shown_early = false;
  std::optional<PixelImage> idle, held, just_before, with;
  Script script;
  script.input[kAfterSplash] = {[&] { Push(to_human, true); }};
  script.input[kAfterSplash + 1] = {[&] { Push(to_human, false); }};
  script.drawn[press - 1] = {[&] { idle = Frame(); }};
  script.input[press] = {[&] { Push(rec, true); }};
  script.drawn[press + FramesOf(1)] = {[&] { held = Frame(); }};
  script.input[release] = {[&] { Push(rec, false); }};
  script.drawn[release + 1] = {[&] { blocked = !button->interactable(); }};
  script.every_frame = [&](int frame) { shown_early |= frame < answer && popup->activeSelf(); };
  script.drawn[answer - 1] = {[&] { just_before = Frame(); }};
  script.drawn[answer] = {[&] { with = Frame(); }};
  Run(script);

  EXPECT_EQ(translator.translator, 1);
  EXPECT_TRUE(blocked) << "the release blocks the record button";
  ASSERT_TRUE(idle && held && just_before && with);
  EXPECT_EQ(orange_bars(*idle), 0);
  EXPECT_GT(orange_bars(*held), 8) << "the bars do not jump in the recording colour while the button is held";
  EXPECT_FALSE(shown_early);
  EXPECT_FALSE(Near(PixelAt(*just_before, body), kCream, 12));
  ASSERT_TRUE(popup->activeSelf()) << "no answer 5.2 s after the release";
  EXPECT_TRUE(Near(PixelAt(*with, body), kCream, 6)) << "the bubble is not at its place";
  EXPECT_GT(CountNear(*with, text, kInk, 40), 200) << "the answer's text is not drawn";
  EXPECT_TRUE(button->interactable());
}

// Nothing moves on the translator screen at rest: no frame is presented for
// a second, though the world keeps stepping. Held, the record button jumps
// the bars, and every frame is presented.
TEST_F(AppWindowTest, AnIdleWindowPresentsNothingNewWhileAHeldRecordButtonRedrawsEveryFrame) {
  SceneObject* rec = app::APPManager::instance->recbutton.Get();
  const int rest = kAfterSplash + 5, press = rest + FramesOf(1) + 1, held_from = press + 2,
            held_to = held_from + FramesOf(1), release = held_to + 1;
  std::int64_t at_rest = -1, after_rest = -1, at_hold = -1, after_hold = -1;
  std::int64_t world_frames_at_rest = -1, world_frames_after_rest = -1;
  Script script;
  script.drawn[rest] = {[&] {
    at_rest = host_->presented_frames();
    world_frames_at_rest = world().frame();
  }};
  script.drawn[rest + FramesOf(1)] = {[&] {
    after_rest = host_->presented_frames();
    world_frames_after_rest = world().frame();
  }};
  script.input[press] = {[&] { Push(rec, true); }};
  script.drawn[held_from] = {[&] { at_hold = host_->presented_frames(); }};
  script.drawn[held_to] = {[&] { after_hold = host_->presented_frames(); }};
  script.input[release] = {[&] { Push(rec, false); }};
  script.drawn[release + 1] = {};
  Run(script);

  EXPECT_EQ(world_frames_after_rest - world_frames_at_rest, FramesOf(1)) << "the world stops stepping at rest";
  EXPECT_GT(at_rest, 0);
  EXPECT_EQ(after_rest, at_rest) << "frames presented though nothing on the screen changed";
  EXPECT_EQ(after_hold - at_hold, held_to - held_from) << "a frame of the held button was not presented";
}

// A wall clock that only the window's clock moves, by its sleeps and
// waits, which it counts (no input ever ends a wait).
struct CountedWall {
  std::int64_t now = 0, wakes = 0;
  engine::PacedClock::Source Source() {
    engine::PacedClock::Source source;
    source.now = [this] { return now; };
    source.sleep = [this](std::int64_t ns) {
      ++wakes;
      now += ns;
    };
    source.wait_for_input = [this](std::int64_t ns) {
      ++wakes;
      now += ns;
      return false;
    };
    return source;
  }
};

// On the window's own clock (a fake wall clock here, moved only by the
// clock's waits) the world steps 300 times a second throughout; at rest,
// with nothing drawn changing, the process sleeps until the world's next
// deadline (the interstitial timer's second), and a held record button,
// which moves the picture, wakes it for every draw (60 a second), never for
// each of the world's 300 frames.
TEST_F(AppWindowTest, AtRestTheWindowSleepsWhileTheWorldKeepsItsRate) {
  CountedWall wall;
  std::int64_t& wakes = wall.wakes;
  engine::PacedClock clock([] { return 300; }, wall.Source());
  SceneObject* rec = app::APPManager::instance->recbutton.Get();
  constexpr std::int64_t kS = 1'000'000'000;
  struct Span {
    std::int64_t wakes = -1, frames = -1;
  };
  Span rest_from, rest_to, held_from, held_to;
  bool pressed = false, released = false;
  auto mark = [&](Span& span, std::int64_t at) {
    if (span.wakes < 0 && engine::Time::timeNs() >= at) span = {wakes, world().frame()};
  };
  host_->RunWithClock(
      world(), clock,
      [&] {
        if (!pressed && engine::Time::timeNs() >= 13 * kS) {
          Push(rec, true);
          pressed = true;
        }
        if (!released && engine::Time::timeNs() >= 14 * kS + kS / 2) {
          Push(rec, false);
          released = true;
        }
      },
      [&] {
        mark(rest_from, 11 * kS);
        mark(rest_to, 12 * kS);
        mark(held_from, 13 * kS + kS / 10);
        mark(held_to, 14 * kS + kS / 10);
        return released && engine::Time::timeNs() >= 15 * kS;
      });

  EXPECT_EQ(rest_to.frames - rest_from.frames, 300) << "the world does not keep its rate at rest";
  EXPECT_LE(rest_to.wakes - rest_from.wakes, 3) << "at rest the process still wakes for drawn frames";
  EXPECT_EQ(held_to.frames - held_from.frames, 300);
  EXPECT_EQ(held_to.wakes - held_from.wakes, 60) << "a moving picture does not wake once per draw";
}

// A key held down repeats (the system's auto-repeat, some 30 times a
// second) and the repeats change nothing: the window still wakes once per
// draw while the picture moves, not for every frame of the world after each
// repeat.
TEST_F(AppWindowTest, AHeldKeysRepeatsDoNotWakeTheWindowForEveryFrame) {
  CountedWall wall;
  std::int64_t& wakes = wall.wakes;
  engine::PacedClock clock([] { return 300; }, wall.Source());
  SceneObject* rec = app::APPManager::instance->recbutton.Get();
  constexpr std::int64_t kS = 1'000'000'000;
  std::int64_t from = -1, to = -1, next_repeat = 13 * kS;
  int repeats = 0;
  bool pressed = false, released = false;
  host_->RunWithClock(
      world(), clock,
      [&] {
        const std::int64_t now = engine::Time::timeNs();
        if (!pressed && now >= 13 * kS) {
          Push(rec, true);
          pressed = true;
        }
        if (pressed && !released && now >= next_repeat) {
          host_->PushKeyDown("Right", false, true);
          ++repeats;
          next_repeat += kS / 30;
        }
        if (!released && now >= 14 * kS + kS / 2) {
          Push(rec, false);
          released = true;
        }
      },
      [&] {
        const std::int64_t now = engine::Time::timeNs();
        if (from < 0 && now >= 13 * kS + kS / 10) from = wakes;
        if (to < 0 && now >= 14 * kS + kS / 10) to = wakes;
        return released && now >= 15 * kS;
      });
  EXPECT_GE(repeats, 40);
  EXPECT_EQ(to - from, 60) << "the repeats of a held key woke the window for frames between draws";
}

// The focus ring is drawn over the frame: Tab on a screen at rest brings
// it, and that frame is presented though the scene itself did not change.
TEST_F(AppWindowTest, TheFocusRingThatTabBringsIsPresentedOnAScreenAtRest) {
  const int rest = kAfterSplash + 5, tab = rest + 2;
  std::int64_t before = -1, after = -1, later = -1;
  Script script;
  script.drawn[rest] = {[&] { before = host_->presented_frames(); }};
  script.input[tab] = {[&] { host_->PushKey("Tab"); }};
  script.drawn[tab + 2] = {[&] { after = host_->presented_frames(); }};
  script.drawn[tab + 2 + FramesOf(0.5)] = {[&] { later = host_->presented_frames(); }};
  Run(script);
  EXPECT_GT(after, before) << "the ring's frame was not presented";
  EXPECT_EQ(later, after) << "frames presented while the ring stayed where it was";
}

TEST_F(AppWindowTest, EscapeClosesTheSettingsScreenThatAClickOpened) {
  SceneObject* settings_button = Find("Canvas/MainScreen/SettingsButton");
  const Rect card = engine::WorldRect(*Find("Canvas/SettingsMenu/Panel"));
  const Vec2 margin{card.x + 30, card.y + card.h / 2};  // the card, beside its rows
  const int click = kAfterSplash, escape = click + 5;
  std::optional<PixelImage> before, open, closed;
  std::string open_state, closed_state;
  Script script;
  script.drawn[click - 1] = {[&] { before = Frame(); }};
  script.input[click] = {[&] { Push(settings_button, true); }};
  script.input[click + 1] = {[&] { Push(settings_button, false); }};
  script.drawn[escape - 1] = {[&] {
    open = Frame();
    open_state = std::string(engine::NameOf(app::BellwickManager::Instance->State));
  }};
  script.input[escape] = {[&] { host_->PushKey("Escape"); }};
  script.drawn[escape + 1] = {[&] {
    closed = Frame();
    closed_state = std::string(engine::NameOf(app::BellwickManager::Instance->State));
  }};
  Run(script);

  ASSERT_TRUE(before && open && closed);
  EXPECT_FALSE(Near(PixelAt(*before, margin), kCream, 12));
  EXPECT_EQ(open_state, "SETTINGS");
  EXPECT_TRUE(Near(PixelAt(*open, margin), kCream, 6)) << "the settings card is not shown";
  EXPECT_EQ(closed_state, "GAME");
  EXPECT_FALSE(Find("Canvas/SettingsMenu")->activeSelf());
  EXPECT_FALSE(Near(PixelAt(*closed, margin), kCream, 12)) << "the settings card is still drawn";
}

TEST_F(AppWindowTest, AFeedbackTypedAndSentReachesTheMailServer) {
  using namespace std::chrono_literals;
  if (!testing_support::Certificates().why_not.empty()) GTEST_SKIP() << testing_support::Certificates().why_not;
  testing_support::SmtpTestServer server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  auto* rate_us = world().FindObjectOfType<app::RateUs>();
  rate_us->mailServer = "localhost";
  rate_us->mailPort = server.port();
  rate_us->caFile = testing_support::Certificates().ca;
  rate_us->mailFrom = "sender@bellwick.test";
  rate_us->mailFromPassword = "s3cret-Pa55";
  rate_us->mailTo = "feedback@bellwick.test";

  const std::string list = "Canvas/SettingsMenu/Panel/Scroll/Content/";
  const std::string panel = "Canvas/RateUsPanel/PanelFeedback/";
  std::vector<std::pair<std::string, int>> clicks{{"Canvas/MainScreen/SettingsButton", kAfterSplash},
                                                  {list + "FeedbackButton", kAfterSplash + 4},
                                                  {panel + "userMessage", kAfterSplash + 8},
                                                  {panel + "SendButton", kAfterSplash + 16}};
  bool panel_shown = false;
  Script script;
  for (const auto& [path, frame] : clicks) {
    script.input[frame] = {[this, path = path] { Push(Find(path), true); }};
    script.input[frame + 1] = {[this, path = path] { Push(Find(path), false); }};
  }
  script.input[kAfterSplash + 11] = {[&] { host_->PushText("Meow from"); }};
  script.input[kAfterSplash + 12] = {[&] { host_->PushKey("Return"); }};
  script.input[kAfterSplash + 13] = {[&] { host_->PushText("the window, olé"); }};
  script.drawn[kAfterSplash + 14] = {[&] { panel_shown = Find(panel)->activeInHierarchy(); }};
  script.drawn[kAfterSplash + 20] = {};
  Run(script);

  EXPECT_TRUE(panel_shown) << "the feedback panel did not open";
  EXPECT_FALSE(Find(panel)->activeInHierarchy()) << "sending closes the panel";
  auto mail = server.NextMail(30s);
  ASSERT_TRUE(mail) << "no mail reached the server";
  const std::string text = (*mail)["text"];
  EXPECT_NE(text.find("Feedback Message:\n" + std::string(58, '-') + "\nMeow from\nthe window, olé\n" +
                      std::string(58, '-') + "\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(engine::MailClient::Installed()->WaitIdle(30s));
}

}  // namespace
