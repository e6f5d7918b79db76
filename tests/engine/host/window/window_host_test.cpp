// The window host with a real SDL window: under an X server of its own
// (Xvfb) and with SDL's offscreen video driver. Input arrives as real SDL
// events; frames are read back from the renderer.
#include "engine/host/window/window_host.h"

#include <gtest/gtest.h>

#include "support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/platform/application.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/widgets.h"


namespace {

using engine::Color;
using engine::SceneObject;
using engine::PixelImage;
using engine::Rect;
using engine::Vec2;

using testing_support::XServer;

struct Rgb {
  int r, g, b;
};

::testing::AssertionResult PixelIs(const PixelImage& image, Vec2 p, Rgb expected) {
  const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  if (x < 0 || y < 0 || x >= image.width || y >= image.height)
    return ::testing::AssertionFailure() << "(" << x << "," << y << ") is outside the frame";
  // Rows follow each other without padding at four bytes a pixel, so (2, 1) in a frame 540 wide
  // starts at byte (540 + 2) * 4 = 2168.
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
  const Rgb got{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
  // A channel may be off by up to 4 of 255; alpha is not compared.
  if (std::abs(got.r - expected.r) <= 4 && std::abs(got.g - expected.g) <= 4 && std::abs(got.b - expected.b) <= 4)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is (" << got.r << "," << got.g << ","
                                       << got.b << ")";
}

// Records what reaches components: the frames in which Escape went down, at most one count a
// frame, and the pause notices in order.
class Probe : public engine::Component {
public:
  CT_COMPONENT(Probe)
  int back_frames = 0;
  std::vector<bool> pauses;
  void Update() override { back_frames += engine::Input::GetKeyDown(engine::KeyCode::Escape); }
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};

enum class Driver { X11, Offscreen };

class WindowHostTest : public ::testing::TestWithParam<Driver> {
protected:
  void SetUp() override {
    if (GetParam() == Driver::X11) {
      x_ = std::make_unique<XServer>();
      // The skip returns from SetUp and the test body does not run, but TearDown still does, with
      // a null host.
      if (!x_->ok()) GTEST_SKIP() << x_->why_not();
      x_->UseForSdl();
    } else {
      ::unsetenv("DISPLAY");
      ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    ::unsetenv("CATTRANSLATOR_RENDERER");
    // Application is reached through static calls, so a frame rate or a quit set by one test could
    // reach the next. It is reset on both sides of the test.
    engine::Application::Reset();
    BuildScene();
  }
  void TearDown() override {
    // Destroys the host while the world and the X server object still exist. Left to the
    // destructor, x_ would go first, as members are destroyed in reverse order of declaration and
    // it is declared last.
    host.reset();
    engine::Application::Reset();
  }

  SceneObject* Box(const char* name, Rect r, Color color) {
    SceneObject* o = world.CreateObject(name);
    // With anchors and pivot at {0, 0} the position and size are the rectangle itself in canvas
    // units, so one constant serves to place a box, to click it and to find its pixels.
    o->SetAnchors({0, 0}, {0, 0});
    o->SetPivot({0, 0});
    o->SetPosition({r.x, r.y});
    o->SetSize({r.w, r.h});
    o->AddComponent<engine::Image>()->SetColor(color);
    return o;
  }
  static Vec2 Centre(Rect r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

  // A red screen; a blue button that shows a green panel; a yellow pad
  // that counts presses; an input field.
  void BuildScene() {
    Box("Background", {0, 0, 1080, 1920}, Color::Rgba(255, 0, 0));
    SceneObject* button = Box("Show", kButton, Color::Rgba(0, 0, 255));
    panel = Box("Panel", kPanel, Color::Rgba(0, 255, 0));
    panel->SetActive(false);
    button->AddComponent<engine::Button>()->onClick.AddListener([this] { panel->SetActive(true); });
    SceneObject* pad = Box("Pad", kPad, Color::Rgba(255, 255, 0));
    // Counts on the press alone, while the button's listener needs both press and release on the
    // button.
    pad->AddComponent<engine::EventTrigger>()->onPointerDown.AddListener([this] { ++presses; });
    field = Box("Field", kField, Color::Rgba(255, 255, 255))->AddComponent<engine::InputField>();
    probe = world.CreateObject("Probe")->AddComponent<Probe>();
  }

  // The software renderer: these tests are about input and drawing, and
  // load no GL (see the renderer test below).
  void Open() {
    engine::WindowOptions options;
    options.renderer = engine::RendererChoice::Software;
    host = std::make_unique<engine::WindowHost>(options);
    std::string error;
    ASSERT_TRUE(host->Open(&error)) << error;
  }

  // Runs on a virtual clock; `script` is called in each frame's input step
  // with the frame number, and the run ends after frame `frames`.
  void RunFrames(int frames, const std::function<void(int)>& script) {
    engine::VirtualClock clock(1, 60);
    // The count goes up only after a frame has ended, so the script sees 0 first. With frames = 3
    // it sees 0, 1, 2 and 3, four frames in all, and the run stops as the count reaches 4.
    int frame = 0;
    host->RunWithClock(
        world, clock, [&] { script(frame); }, [&] { return ++frame > frames; });
  }

  // Canvas units on a 1080 x 1920 canvas. The four do not overlap, and {540, 700} lies in none of
  // them, so a click or a pixel belongs to one box or to the background.
  static constexpr Rect kButton{100, 100, 400, 200};
  static constexpr Rect kPad{600, 100, 400, 200};
  static constexpr Rect kPanel{100, 1000, 880, 400};
  static constexpr Rect kField{100, 1500, 880, 150};

  engine::World world;
  std::unique_ptr<engine::WindowHost> host;
  SceneObject* panel = nullptr;
  engine::InputField* field = nullptr;
  Probe* probe = nullptr;
  int presses = 0;

private:
  std::unique_ptr<XServer> x_;
};

TEST_P(WindowHostTest, AClickOnTheButtonShowsThePanelInThePresentedFrame) {
  Open();
  // Mouse events take window pixels. At 540 x 960 the canvas is halved: the button's centre (300,
  // 200) becomes (150, 100).
  auto at = [&](Rect r) {
    const Vec2 w = host->CanvasToWindow(Centre(r));
    return std::make_pair(static_cast<int>(w.x), static_cast<int>(w.y));
  };
  const auto button = at(kButton), pad = at(kPad);
  // A press and its release go in separate frames. The button gets one click and the pad two
  // presses, with frames left over before the capture.
  RunFrames(12, [&](int frame) {
    if (frame == 1) host->PushMouseButton(button.first, button.second, true);
    if (frame == 2) host->PushMouseButton(button.first, button.second, false);
    if (frame == 4) host->PushMouseButton(pad.first, pad.second, true);
    if (frame == 5) host->PushMouseButton(pad.first, pad.second, false);
    if (frame == 6) host->PushMouseButton(pad.first, pad.second, true);
    if (frame == 7) host->PushMouseButton(pad.first, pad.second, false);
  });
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(presses, 2);

  const std::optional<PixelImage> shot = host->Capture();
  ASSERT_TRUE(shot.has_value());
  ASSERT_EQ(shot->width, 540);
  ASSERT_EQ(shot->height, 960);
  const float s = 0.5f;  // window pixels per canvas unit at 540 x 960
  auto px = [&](Vec2 c) { return Vec2{c.x * s, c.y * s}; };
  EXPECT_TRUE(PixelIs(*shot, px(Centre(kPanel)), {0, 255, 0}));
  // Ten units either side of the panel's left edge, five pixels: x = 110 becomes 55 and is green,
  // x = 90 becomes 45 and is still red.
  EXPECT_TRUE(PixelIs(*shot, px({kPanel.x + 10, kPanel.y + 10}), {0, 255, 0}));
  EXPECT_TRUE(PixelIs(*shot, px({kPanel.x - 10, kPanel.y + 10}), {255, 0, 0}));
  EXPECT_TRUE(PixelIs(*shot, px(Centre(kButton)), {0, 0, 255}));
  EXPECT_TRUE(PixelIs(*shot, px(Centre(kPad)), {255, 255, 0}));
}

TEST_P(WindowHostTest, AReleaseOffTheButtonShowsNothing) {
  Open();
  const Vec2 on = host->CanvasToWindow(Centre(kButton));
  const Vec2 off = host->CanvasToWindow({540, 700});
  // The press starts on the button and the pointer leaves before the release, which must cancel
  // the click. The panel stays inactive, so its centre (540, 1200), pixel (270, 600), stays red.
  RunFrames(6, [&](int frame) {
    if (frame == 1) host->PushMouseButton(static_cast<int>(on.x), static_cast<int>(on.y), true);
    if (frame == 2) host->PushMouseMotion(static_cast<int>(off.x), static_cast<int>(off.y), true);
    if (frame == 3) host->PushMouseButton(static_cast<int>(off.x), static_cast<int>(off.y), false);
  });
  EXPECT_FALSE(panel->activeSelf());
  const std::optional<PixelImage> shot = host->Capture();
  ASSERT_TRUE(shot.has_value());
  EXPECT_TRUE(PixelIs(*shot, {Centre(kPanel).x / 2, Centre(kPanel).y / 2}, {255, 0, 0}));
}

TEST_P(WindowHostTest, ATouchOnTheButtonClicksItLikeTheMouse) {
  Open();
  const Vec2 w = host->CanvasToWindow(Centre(kButton));
  // SDL gives touch positions as fractions of the window, so pixels are divided by its size: 150 /
  // 540 is about 0.28.
  const float fx = w.x / 540, fy = w.y / 960;
  RunFrames(5, [&](int frame) {
    if (frame == 1) host->PushFinger(fx, fy, 7, 0);
    if (frame == 1) host->PushFinger(0.9f, 0.9f, 8, 0);  // a second finger is ignored
    if (frame == 2) host->PushFinger(fx, fy, 7, 2);
  });
  EXPECT_TRUE(panel->activeSelf());
}

TEST_P(WindowHostTest, BackKeysFocusChangesAndTypedTextReachTheApp) {
  Open();
  const Vec2 f = host->CanvasToWindow(Centre(kField));
  bool text_seen = false;
  // Order matters: the click in frames 5 and 6 must focus the field before the text arrives in
  // frame 7, and the window's own focus loss and return are over by then.
  RunFrames(12, [&](int frame) {
    if (frame == 1) host->PushKey("Escape");
    if (frame == 2) host->PushKey("AC Back");
    if (frame == 3) host->PushFocus(false);
    if (frame == 4) host->PushFocus(true);
    if (frame == 5) host->PushMouseButton(static_cast<int>(f.x), static_cast<int>(f.y), true);
    if (frame == 6) host->PushMouseButton(static_cast<int>(f.x), static_cast<int>(f.y), false);
    // Longer than 31 bytes, and ending in a letter of two bytes in UTF-8. The Backspace in the
    // next frame must take both bytes, leaving ol.
    if (frame == 7) host->PushText("um texto bem mais longo que trinta e um bytes, olá");
    if (frame == 8) host->PushKey("Backspace");
    if (frame == 9) {
      text_seen = field->focused();
      host->PushKey("Return");  // a single-line field ends editing
    }
  });
  // Escape and AC Back both count as Escape, one frame each.
  EXPECT_EQ(probe->back_frames, 2);
  EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
  EXPECT_FALSE(host->IsPaused());
  EXPECT_TRUE(text_seen);
  EXPECT_EQ(field->text(), "um texto bem mais longo que trinta e um bytes, ol");
  EXPECT_FALSE(field->focused());
}

TEST_P(WindowHostTest, TheRealClockLoopEndsOnAQuitAndTellsHowItEnded) {
  Open();
  // This loop runs on the real clock, so a high rate keeps the test short.
  engine::Application::SetTargetFrameRate(1000);
  int frames = 0;
  const int rc = host->Run(world, [&] {
    if (++frames == 3) host->PushQuit();
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(frames, 4) << "the quit event is handled in the frame after it is pushed";
  EXPECT_EQ(host->ended_by(), "terminated") << "a quit alone: the system asked (SIGTERM)";

  frames = 0;
  host->Run(world, [&] {
    if (++frames == 2) engine::Application::Quit();
  });
  // Application::Quit ends the run in the frame that calls it, while a pushed quit event is seen a
  // frame later.
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(host->ended_by(), "app");

  engine::Application::Reset();
  frames = 0;
  host->Run(world, [&] {
    if (++frames == 2) host->PushClose();
  });
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(host->ended_by(), "closed");

  // Ends by the caller's predicate; the empty answer also shows that closed from the run before is
  // not kept.
  host->Run(world, {}, [] { return true; });
  EXPECT_EQ(host->ended_by(), "") << "the caller's own end";
}

TEST_P(WindowHostTest, AScreenshotIsWrittenAsAPng) {
  Open();
  RunFrames(1, [](int) {});
  const std::string path =
      (std::filesystem::temp_directory_path() / ("ct_window_" + std::to_string(::getpid()) + ".png")).string();
  std::string error;
  ASSERT_TRUE(host->SaveScreenshot(path, &error)) << error;
  std::ifstream in(path, std::ios::binary);
  char magic[8] = {};
  in.read(magic, 8);
  // A PNG file starts with a byte above the ASCII range, then the letters PNG, hence the + 1.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  std::filesystem::remove(path);
  EXPECT_FALSE(host->SaveScreenshot("/nonexistent-dir/x.png", &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
}

std::string DriverName(const ::testing::TestParamInfo<Driver>& driver) {
  return driver.param == Driver::X11 ? "Xvfb" : "Offscreen";
}
INSTANTIATE_TEST_SUITE_P(Drivers, WindowHostTest, ::testing::Values(Driver::X11, Driver::Offscreen), DriverName);

TEST(WindowHostRenderers, TheAcceleratedRendererDrawsTheSameFrameUnderXvfb) {
#if defined(__SANITIZE_ADDRESS__)
  // Mesa's GL driver leaks from libraries it unloads again, which the leak
  // checker can neither attribute nor suppress.
  GTEST_SKIP() << "GL is not loaded in sanitized builds";
#endif
  // Declared before the world and the hosts, so it outlives them all.
  XServer x;
  if (!x.ok()) GTEST_SKIP() << x.why_not();
  x.UseForSdl();
  engine::World world;
  SceneObject* o = world.CreateObject("Half");
  // Each of the two calls passes one anchor through unchanged. The result is {0, 0} to {1, 0.5}
  // with no extra size: the upper half of the canvas, 480 of the frame's 960 rows. So row 100 is
  // green and row 900 black.
  o->SetAnchors({0, 0}, o->rect().anchor_max);
  o->SetAnchors(o->rect().anchor_min, {1, 0.5f});
  o->SetSize({0, 0});
  o->AddComponent<engine::Image>()->SetColor(Color::Rgba(0, 255, 0));

  std::vector<std::string> names;
  // The same world is drawn by one host after another, each destroyed at the end of its turn. The
  // names are stored in this order, so names[0] belongs to the automatic choice.
  for (engine::RendererChoice choice :
       {engine::RendererChoice::Auto, engine::RendererChoice::Software, engine::RendererChoice::Accelerated}) {
    engine::WindowOptions options;
    options.renderer = choice;
    engine::WindowHost host(options);
    std::string error;
    ASSERT_TRUE(host.Open(&error)) << error;
    names.push_back(host.RendererName());
    engine::VirtualClock clock(1, 60);
    int frames = 0;
    host.RunWithClock(world, clock, {}, [&] { return ++frames >= 2; });
    const auto shot = host.Capture();
    ASSERT_TRUE(shot.has_value()) << host.RendererName();
    EXPECT_TRUE(PixelIs(*shot, {270, 100}, {0, 255, 0})) << host.RendererName();
    EXPECT_TRUE(PixelIs(*shot, {270, 900}, {0, 0, 0})) << host.RendererName();
  }
  // Xvfb has no GPU: automatic choice falls back to the software renderer.
  EXPECT_EQ(names[0], "software");
  EXPECT_EQ(names[1], "software");
  engine::Application::Reset();
}

}  // namespace
