// The app as a desktop window under an X server of its own (Xvfb), driven
// by real SDL events on a virtual clock: keys hold the record button, Tab
// draws the focus ring, the window's place is kept between runs, F11 fills
// the screen, only the left button presses, and on a screen of twice the
// pixels everything is drawn at the real pixel size.
//
// CT_FOCUS_RING_SHOT=FILE writes the focus ring frame to FILE (the picture
// in docs/screenshots).
#include <gtest/gtest.h>

#include "support/x_screen.h"
#include "support/x_server.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_harness.h"
#include "app/app_runtime.h"
#include "app/shell/bellwick_manager.h"
#include "app/translator/app_manager.h"
#include "app/translator/audio_viz.h"
#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/screenshot.h"
#include "engine/host/window/window_host.h"
#include "engine/host/window/window_state.h"
#include "engine/platform/application.h"
#include "engine/base/log.h"
#include "engine/storage/files.h"
#include "engine/ui/keyboard_focus.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/sdl/focus_ring.h"
#include "engine/ui/widgets.h"

namespace {

using engine::SceneObject;
using engine::PixelImage;
using engine::Rect;
using engine::Vec2;
using engine::WindowBox;
using testing_support::XServer;

struct Rgb {
  int r, g, b;
};
// Pixels lie row by row, four bytes each with no padding: in a frame 450 wide, (2, 1) is pixel 452
// and starts at byte 1808. The index is not checked, so the point must lie inside the frame. Alpha
// is dropped.
Rgb At(const PixelImage& f, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * f.width + x) * 4;
  return {f.rgba[i], f.rgba[i + 1], f.rgba[i + 2]};
}
// The limit is inclusive and holds for each channel by itself: within 6 of white means that no
// channel is below 249.
bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
// The frame's pixel at a canvas point, on a frame letterboxed as the host
// fits it.
Rgb PixelAt(const PixelImage& f, Vec2 canvas) {
  // The fit comes from the frame's own size, so one canvas point can be looked up in captures of
  // different sizes.
  const Vec2 p = engine::CanvasToScreen(engine::FitCanvas(f.width, f.height), canvas);
  return At(f, static_cast<int>(p.x), static_cast<int>(p.y));
}
Vec2 Centre(const Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

constexpr Rgb kOrange{255, 138, 61};  // bars while recording
// The ring's inner tone; the dark one lies outside it.
constexpr Rgb kRingWhite{255, 255, 255};
constexpr Rgb kRingDark{43, 33, 64};
constexpr Rgb kBlack{0, 0, 0};

// Run's clock and FramesOf share this rate, so a count of frames stands for the same time in both:
// one frame is 0.04 s.
constexpr std::int64_t kFps = 25;
// Adding a half before the cut rounds to the nearest frame, so 1.6 s gives 40 even if the product
// falls a hair short.
constexpr int FramesOf(double seconds) { return static_cast<int>(seconds * kFps + 0.5); }
// Frame 252: ten seconds are 250 frames, and two more are spare.
constexpr int kAfterSplash = FramesOf(10) + 2;

// Actions by frame number, counted from 1 anew in each Run: `input` runs before that frame is
// drawn, `drawn` after it. A frame with an empty list runs nothing but still makes the run last
// that long.
struct Script {
  std::map<int, std::vector<std::function<void()>>> input;
  std::map<int, std::vector<std::function<void()>>> drawn;
};

class DesktopWindowTest : public ::testing::Test {
protected:
  // A screen of width x height pixels at `dpi`.
  // With a window manager (openbox) looking after the window, or none.
  void Start(int width = 600, int height = 1000, int dpi = 96, bool window_manager = false) {
    x_ = std::make_unique<XServer>(width, height, dpi);
    if (!x_->ok()) GTEST_SKIP() << x_->why_not();
    if (window_manager) {
      wm_ = std::make_unique<testing_support::WindowManager>(x_->display());
      if (!wm_->ok()) GTEST_SKIP() << wm_->why_not();
    }
    x_->UseForSdl();
    ::setenv("CATTRANSLATOR_RENDERER", "software", 1);
    state_dir_ = std::filesystem::temp_directory_path() / ("ct-desktop-" + std::to_string(::getpid()));
    std::filesystem::remove_all(state_dir_);
    app::AppOptions options;
    options.headless = true;  // a fresh data folder
    options.load_user_settings = false;
    // The app's own screens: no test ad covers them.
    options.scenario_settings = {{"system_language", "English"}, {"language", "English"}, {"ads_network", "scripted"},
                                 {"ads_fill", "false"}};
    testing_app::KeepToTheTest(options);
    std::string error;
    ASSERT_TRUE(runtime_.Init(options, &error)) << error;
    ASSERT_TRUE(OpenWindow());
    runtime_.BuildScene();
  }
  bool OpenWindow() {
    engine::WindowOptions options;
    options.state_file = StateFile();
    options.icon_path = engine::Application::AssetsDir() + "/icons/cattranslator-256.png";
    host_.reset();
    host_ = std::make_unique<engine::WindowHost>(options);
    std::string error;
    const bool ok = host_->Open(&error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  void TearDown() override {
    host_.reset();
    engine::Application::Reset();
    ::unsetenv("CATTRANSLATOR_RENDERER");
    std::filesystem::remove_all(state_dir_);
  }
  std::string StateFile() const { return (state_dir_ / "cattranslator" / "window.json").string(); }

  engine::World& world() { return runtime_.world(); }
  SceneObject* Find(const std::string& path) { return world().FindPath(path); }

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
          if (auto it = script.drawn.find(frame); it != script.drawn.end())
            for (const auto& look : it->second) look();
          return frame >= last;
        });
  }
  void Click(SceneObject* target, int button = 1) {
    const Vec2 w = host_->CanvasToWindow(Centre(engine::WorldRect(*target)));
    host_->PushMouseButton(static_cast<int>(w.x), static_cast<int>(w.y), true, button);
    host_->PushMouseButton(static_cast<int>(w.x), static_cast<int>(w.y), false, button);
  }
  PixelImage Frame() {
    std::optional<PixelImage> frame = host_->Capture();
    EXPECT_TRUE(frame.has_value());
    return frame.value_or(PixelImage{});
  }

  // Declared before the runtime, so it is already listening while the runtime starts and still
  // there when it goes.
  engine::LogCapture log_;
  app::AppRuntime runtime_;
  std::unique_ptr<engine::WindowHost> host_;
  std::filesystem::path state_dir_;

  const std::string& display() const { return x_->display(); }

private:
  std::unique_ptr<XServer> x_;
  std::unique_ptr<testing_support::WindowManager> wm_;
};

TEST_F(DesktopWindowTest, SpaceHeldDownHoldsTheRecordButtonAndItsAutoRepeatIsNoNewPress) {
  Start();
  const auto& bars = world().FindObjectOfType<app::AudioViz>()->bars;
  auto orange_bars = [&](const PixelImage& frame) {
    int n = 0;
    for (const auto& bar : bars) n += Near(PixelAt(frame, Centre(engine::WorldRect(*bar))), kOrange, 30);
    return n;
  };
  auto* button = app::APPManager::instance->recbutton->GetComponent<engine::Button>();
  const int down = kAfterSplash, up = down + FramesOf(1.6);
  std::optional<PixelImage> idle, held;
  bool pressed_while_held = false, blocked_after = false;
  Script script;
  script.drawn[down - 1] = {[&] { idle = Frame(); }};
  script.input[down] = {[&] { host_->PushKeyDown("Space"); }};
  for (int f = down + 5; f < up; f += 3) script.input[f] = {[&] { host_->PushKeyDown("Space", false, true); }};
  script.drawn[down + FramesOf(1)] = {[&] {
    held = Frame();
    pressed_while_held = button->pressed();
  }};
  script.input[up] = {[&] { host_->PushKeyUp("Space"); }};
  script.drawn[up + 1] = {[&] { blocked_after = !button->interactable(); }};
  Run(script);

  ASSERT_TRUE(idle && held);
  EXPECT_EQ(orange_bars(*idle), 0);
  EXPECT_GT(orange_bars(*held), 8) << "the bars do not turn while Space is held";
  EXPECT_TRUE(pressed_while_held);
  EXPECT_TRUE(blocked_after) << "a 1.6 s hold answers: the button is blocked while it does";
  EXPECT_EQ(log_.Find(engine::Channel::Trace, "sound play beep-up").size(), 1u) << "a repeat started a new hold";
}

TEST_F(DesktopWindowTest, TabDrawsTheFocusRingAroundTheFocusedSettingsRow) {
  Start();
  SceneObject* row = Find("Canvas/SettingsMenu/Panel/Scroll/Content/RateButton");
  std::optional<PixelImage> before, ringed, clicked_away;
  Script script;
  script.input[kAfterSplash] = {[&] { Click(Find("Canvas/MainScreen/SettingsButton")); }};
  script.drawn[kAfterSplash + 2] = {[&] { before = Frame(); }};
  for (int i = 0; i < 4; ++i) script.input[kAfterSplash + 3 + i] = {[&] { host_->PushKey("Tab"); }};
  script.drawn[kAfterSplash + 8] = {[&] { ringed = Frame(); }};
  script.input[kAfterSplash + 9] = {[&] { Click(Find("Canvas/SettingsMenu/Panel/Header")); }};
  script.drawn[kAfterSplash + 10] = {[&] { clicked_away = Frame(); }};
  Run(script);

  ASSERT_TRUE(before && ringed && clicked_away);
  ASSERT_NE(host_->keys(), nullptr);
  const Rect r = engine::WorldRect(*row);
  // Points on the ring's two tones: left of the row's middle and above its
  // centre (canvas units; the window is 0.42 pixels a unit or more).
  const float white_at = engine::kFocusRingGap + engine::kFocusRingWidth * 0.5f;
  const float dark_at = engine::kFocusRingGap + engine::kFocusRingWidth * 1.5f;
  const Vec2 c = Centre(r);
  const Vec2 white_left{r.x - white_at, c.y}, dark_left{r.x - dark_at, c.y}, white_top{c.x, r.y - white_at};
  // (The card around the rows is cream, close to the ring's white.)
  EXPECT_TRUE(Near(PixelAt(*ringed, white_left), kRingWhite, 6));
  EXPECT_TRUE(Near(PixelAt(*ringed, dark_left), kRingDark, 6));
  EXPECT_TRUE(Near(PixelAt(*ringed, white_top), kRingWhite, 6));
  EXPECT_FALSE(Near(PixelAt(*before, white_left), kRingWhite, 6)) << "a ring before any Tab";
  EXPECT_FALSE(Near(PixelAt(*before, dark_left), kRingDark, 40));
  EXPECT_FALSE(Near(PixelAt(*clicked_away, dark_left), kRingDark, 40)) << "the pointer leaves the ring behind";

  if (const char* shot = std::getenv("CT_FOCUS_RING_SHOT")) {
    for (int i = 0; i < 4; ++i) host_->keys()->KeyDown(engine::NavKey::Tab, false);  // back onto the row
    std::string error;
    EXPECT_TRUE(host_->SaveScreenshot(shot, &error)) << error;
  }
}

TEST_F(DesktopWindowTest, TheWindowOpensAtItsFirstSizeAndWhereItWasLeftOnTheNextRun) {
  Start();
  // 80 % of the 1000-pixel screen, portrait; centred.
  EXPECT_EQ(host_->Geometry().w, 450);
  EXPECT_EQ(host_->Geometry().h, 800);
  // (600 - 450) / 2.
  EXPECT_EQ(host_->Geometry().x, 75);

  Script first;
  first.input[2] = {[&] { host_->SetGeometry({30, 40, 500, 880}); }};
  // Nothing to look at: it keeps the window running four frames past the move, so that the new
  // place can take effect and be saved.
  first.drawn[6] = {};
  Run(first);
  // Read while the window is still open, so the place must have been kept during the run and not
  // only on closing.
  const std::optional<WindowBox> saved = engine::LoadWindowBox(StateFile());
  ASSERT_TRUE(saved.has_value()) << "nothing kept in " << StateFile();
  EXPECT_EQ(*saved, (WindowBox{30, 40, 500, 880}));

  ASSERT_TRUE(OpenWindow());
  EXPECT_EQ(host_->Geometry(), (WindowBox{30, 40, 500, 880}));

  // A place on a screen that is gone: centred, the size kept.
  ASSERT_TRUE(engine::SaveWindowBox(StateFile(), {4000, 40, 500, 880}));
  ASSERT_TRUE(OpenWindow());
  // x = 4000 lies beyond the 600-pixel screen, so both coordinates are worked out anew: (600 -
  // 500) / 2 = 50 and (1000 - 880) / 2 = 60.
  EXPECT_EQ(host_->Geometry(), (WindowBox{50, 60, 500, 880}));
}

TEST_F(DesktopWindowTest, F11FillsTheScreenLetterboxedAndBringsTheWindowBack) {
  Start();
  std::optional<PixelImage> full, back;
  bool was_full = false;
  WindowBox kept;
  Script script;
  script.input[kAfterSplash] = {[&] { host_->PushKey("F11"); }};
  // Four frames leave the X server time to resize the window before it is captured; the way back
  // gets the same.
  script.drawn[kAfterSplash + 4] = {[&] {
    full = Frame();
    was_full = host_->IsFullscreen();
  }};
  script.input[kAfterSplash + 5] = {[&] { host_->PushKey("F11"); }};
  script.drawn[kAfterSplash + 9] = {[&] {
    back = Frame();
    kept = host_->Geometry();
  }};
  Run(script);

  ASSERT_TRUE(full && back);
  EXPECT_TRUE(was_full);
  EXPECT_EQ(full->width, 600);
  EXPECT_EQ(full->height, 1000);
  // 600 x 1000 is wider than the canvas: bars left and right.
  const engine::CanvasFit fit = engine::FitCanvas(600, 1000);
  // Makes sure that the columns sampled below, each two pixels in from its edge, lie well inside
  // the bars.
  EXPECT_GT(fit.offset_x, 10);
  EXPECT_TRUE(Near(At(*full, 2, 500), kBlack, 2));
  EXPECT_TRUE(Near(At(*full, 597, 500), kBlack, 2));
  EXPECT_FALSE(Near(At(*full, 300, 500), kBlack, 8));
  EXPECT_FALSE(host_->IsFullscreen());
  EXPECT_EQ(back->width, 450);
  EXPECT_EQ(back->height, 800);
  // With no file the default box stands in, which does not match the window's real place, so a
  // missing file fails too.
  EXPECT_EQ(engine::LoadWindowBox(StateFile()).value_or(WindowBox{}), kept)
      << "the windowed place is what is kept, not the full screen";
}

// What the X server itself shows, with a window manager to grant full
// screen and without one (where the request used to go unanswered and
// leave the screen black): the app over the whole height of a 1366 x 768
// screen, bars at the sides; F11 again brings the window back.
class F11OnScreenTest : public DesktopWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(F11OnScreenTest, F11ShowsTheAppLetterboxedOnTheScreenAndBringsTheWindowBack) {
  Start(1366, 768, 96, GetParam());
  const WindowBox windowed = host_->Geometry();
  constexpr int kW = 1366, kH = 768;
  auto black = [](const PixelImage& f, int x, int y) { return Near(At(f, x, y), kBlack, 6); };
  // The canvas's full height at the centre, bars at both edges.
  auto filled = [&](const PixelImage& f) {
    return f.width == kW && !black(f, kW / 2, 3) && !black(f, kW / 2, kH - 4) && !black(f, kW / 2, kH / 2) &&
           black(f, 2, kH / 2) && black(f, kW - 3, kH / 2);
  };
  // The window alone again: the screen's top row black above it.
  auto windowed_again = [&](const PixelImage& f) { return f.width == kW && black(f, kW / 2, 0) && black(f, 2, 2); };
  enum Phase { kSplash, kGoFull, kWaitFull, kGoBack, kWaitBack, kDone } phase = kSplash;
  bool shown_full = false, shown_back = false;
  WindowBox back{};
  int frame = 0;
  auto deadline = std::chrono::steady_clock::now();
  engine::VirtualClock clock(1, kFps);
  host_->RunWithClock(
      world(), clock,
      [&] {
        ++frame;
        if (phase == kSplash && frame >= kAfterSplash) phase = kGoFull;
        if (phase == kGoFull || phase == kGoBack) {
          host_->PushKey("F11");
          phase = phase == kGoFull ? kWaitFull : kWaitBack;
          deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        }
      },
      [&] {
        if (phase != kWaitFull && phase != kWaitBack) return phase == kDone;
        // The X server and the window manager answer in real time: the
        // frames go on while the screen is read, until it shows or the
        // deadline passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const PixelImage screen = testing_support::GrabScreen(display());
        const bool timed_out = std::chrono::steady_clock::now() > deadline;
        if (phase == kWaitFull && (filled(screen) || timed_out)) {
          shown_full = filled(screen);
          phase = kGoBack;
        } else if (phase == kWaitBack && (windowed_again(screen) || timed_out)) {
          shown_back = windowed_again(screen);
          back = host_->Geometry();
          phase = kDone;
        }
        return phase == kDone;
      });
  EXPECT_TRUE(shown_full) << "the screen never showed the app letterboxed over its height";
  EXPECT_TRUE(shown_back) << "the window did not come back";
  EXPECT_EQ(back.w, windowed.w);
  EXPECT_EQ(back.h, windowed.h);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, F11OnScreenTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Openbox" : "None"; });

TEST_F(DesktopWindowTest, OnlyTheLeftButtonPressesAndTheWheelScrollsTheViewUnderThePointer) {
  Start();
  SceneObject* settings = Find("Canvas/SettingsMenu");
  SceneObject* more_apps_row = Find("Canvas/SettingsMenu/Panel/Scroll/Content/MoreAppsButton");
  bool opened_by_other_buttons = true;
  std::string state_after_left;
  Script script;
  script.input[kAfterSplash] = {[&] {
    Click(Find("Canvas/MainScreen/SettingsButton"), 3);
    Click(Find("Canvas/MainScreen/SettingsButton"), 2);
  }};
  script.drawn[kAfterSplash + 1] = {[&] { opened_by_other_buttons = settings->activeSelf(); }};
  script.input[kAfterSplash + 2] = {[&] { Click(Find("Canvas/MainScreen/SettingsButton")); }};
  script.input[kAfterSplash + 4] = {[&] { Click(more_apps_row); }};
  script.drawn[kAfterSplash + 5] = {[&] { state_after_left = std::string(engine::NameOf(app::BellwickManager::Instance->State)); }};
  Run(script);
  EXPECT_FALSE(opened_by_other_buttons) << "a right or middle click pressed the settings button";
  EXPECT_EQ(state_after_left, "SETTINGS");
  ASSERT_TRUE(Find("Canvas/SettingsMenu/MoreAppsPanel")->activeInHierarchy());

  // The featured row (wider than its view) scrolls under the pointer,
  // and only there.
  auto* row = Find("Canvas/SettingsMenu/MoreAppsPanel/buttonScrollRect")->GetComponent<engine::ScrollRect>();
  SceneObject* grid = Find("Canvas/SettingsMenu/MoreAppsPanel/AppsScroll");
  ASSERT_NE(row, nullptr);
  auto wheel_over = [&](SceneObject* target) {
    const Vec2 w = host_->CanvasToWindow(Centre(engine::WorldRect(*target)));
    host_->PushMouseMotion(static_cast<int>(w.x), static_cast<int>(w.y), false);
    host_->PushMouseWheel(-1);
  };
  float over_grid = -1, over_row = -1;
  Script wheel;
  // Events pushed in a frame's input step are handled in the next frame.
  wheel.input[1] = {[&] { wheel_over(grid); }};
  wheel.drawn[2] = {[&] { over_grid = row->normalizedPosition().x; }};
  wheel.input[3] = {[&] { wheel_over(&row->sceneObject()); }};
  wheel.drawn[4] = {[&] { over_row = row->normalizedPosition().x; }};
  Run(wheel);
  EXPECT_EQ(over_grid, 0) << "the wheel over the grid moved the row";
  EXPECT_GT(over_row, 0) << "the wheel over the row did not scroll it";
}

// --- a screen of twice the pixels ---------------------------------------

// Neighbouring pixels of a rectangle whose brightness differs by more than
// half the rectangle's contrast: many for sharp text, few for text
// magnified from half the pixels.
int SteepSteps(const PixelImage& f, int x0, int y0, int w, int h) {
  auto lum = [&](int x, int y) {
    const Rgb p = At(f, x, y);
    // The usual luma weights; they add up to 1, so brightness stays within 0 to 255.
    return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
  };
  // Starts inside out, so the first pixel sets both ends.
  double lo = 255, hi = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      lo = std::min(lo, lum(x, y));
      hi = std::max(hi, lum(x, y));
    }
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x + 1 < x0 + w; ++x) n += std::abs(lum(x + 1, y) - lum(x, y)) > (hi - lo) / 2;
  return n;
}

double MeanDifference(const PixelImage& a, const PixelImage& b, int x0, int y0, int w, int h) {
  double sum = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const Rgb p = At(a, x, y), q = At(b, x, y);
      sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
  // The mean per channel, on the 0 to 255 scale: one channel off by 6 everywhere gives 2.0. The
  // rectangle must not be empty, and must lie inside both frames.
  return sum / (3.0 * w * h);
}

// `half` magnified twice, each pixel from its four nearest (as a scaled-up
// window looks).
PixelImage Magnified(const PixelImage& half) {
  PixelImage out;
  out.width = half.width * 2;
  out.height = half.height * 2;
  out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // Maps pixel centre to pixel centre: output columns 1 and 2 land at 0.25 and 0.75 between
      // the first two source columns. Column 0 would land at -0.25 and is clamped to the edge.
      const float sx = std::clamp((x + 0.5f) / 2 - 0.5f, 0.0f, half.width - 1.0f);
      const float sy = std::clamp((y + 0.5f) / 2 - 0.5f, 0.0f, half.height - 1.0f);
      const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
      // In the last column or row the neighbour is the pixel itself, so nothing is read past the
      // image.
      const int x1 = std::min(x0 + 1, half.width - 1), y1 = std::min(y0 + 1, half.height - 1);
      const float fx = sx - x0, fy = sy - y0;
      for (int c = 0; c < 4; ++c) {
        auto v = [&](int px, int py) {
          return static_cast<float>(half.rgba[(static_cast<std::size_t>(py) * half.width + px) * 4 + c]);
        };
        // Blends along the upper and the lower row, then between the two. The weights add up to 1,
        // so the rounded result fits a byte.
        const float top = v(x0, y0) * (1 - fx) + v(x1, y0) * fx, bottom = v(x0, y1) * (1 - fx) + v(x1, y1) * fx;
        out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4 + c] =
            static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
      }
    }
  return out;
}

TEST_F(DesktopWindowTest, OnAScreenOfTwiceThePixelsTextIsDrawnSharpAtTheRealPixelSize) {
  Start(1200, 2000, 192);
  // 80 % of the screen's height: twice the pixels of the 1000-pixel screen.
  ASSERT_EQ(host_->Geometry().h, 1600);
  ASSERT_EQ(host_->Geometry().w, 900);
  std::optional<PixelImage> shown;
  std::string state;
  Script script;
  script.drawn[kAfterSplash] = {[&] { shown = Frame(); }};
  script.input[kAfterSplash + 1] = {[&] { Click(Find("Canvas/MainScreen/SettingsButton")); }};
  script.drawn[kAfterSplash + 2] = {[&] { state = std::string(engine::NameOf(app::BellwickManager::Instance->State)); }};
  Run(script);
  EXPECT_EQ(state, "SETTINGS") << "a click at the button's place in window coordinates missed it";
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->width, 900);
  ASSERT_EQ(shown->height, 1600);

  // The title's text, as drawn natively at this size and magnified from
  // half of it.
  Find("Canvas/SettingsMenu")->SetActive(false);
  engine::OffscreenView native(900, 1600), half(450, 800);
  ASSERT_TRUE(native.IsValid() && half.IsValid());
  native.Draw(world());
  half.Draw(world());
  const PixelImage native_px = native.Pixels(), magnified = Magnified(half.Pixels());
  const engine::Rect title = engine::CanvasToScreen(engine::FitCanvas(900, 1600),
                                                    engine::WorldRect(*Find("Canvas/MainScreen/Title")));
  const int x0 = static_cast<int>(title.x), y0 = static_cast<int>(title.y);
  const int w = static_cast<int>(title.w), h = static_cast<int>(title.h);

  EXPECT_LT(MeanDifference(*shown, native_px, x0, y0, w, h), 2.0) << "the window is not drawn as a native frame";
  const int sharp = SteepSteps(native_px, x0, y0, w, h);
  ASSERT_GT(sharp, 200) << "no text in the title's place";
  EXPECT_GE(SteepSteps(*shown, x0, y0, w, h), sharp * 9 / 10);
  EXPECT_LT(SteepSteps(magnified, x0, y0, w, h), sharp * 7 / 10) << "the measure cannot tell magnified text";
}

}  // namespace
