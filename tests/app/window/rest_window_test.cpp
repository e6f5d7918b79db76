// The whole app at rest in a real window under an X server of its own
// (Xvfb), on a virtual clock: once a screen has settled, its draws walk the
// scene no more (WindowHost::listed_frames()), through a whole cycle of the
// interstitial timer (an interstitial asked for and reported unfilled), on
// the translator screen and on the more-apps panel over a catalogue from
// the maker server on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "app/app_runtime.h"
#include "app/window/app_in_window.h"
#include "engine/base/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/window/window_host.h"
#include "engine/storage/test_files.h"
#include "engine/ui/layout_math.h"
#include "support/maker_server.h"

namespace {

using engine::Channel;
using engine::SceneObject;
using engine::Vec2;

constexpr std::int64_t kFps = 25;
constexpr int FramesOf(double seconds) { return static_cast<int>(seconds * kFps + 0.5); }
constexpr int kApps = 60;
const std::string kPanel = "Canvas/SettingsMenu/MoreAppsPanel";

class RestWindowTest : public testing_app::AppInWindowTest {
protected:
  void SetUp() override {
    StartXServer();
    if (IsSkipped()) return;
    std::filesystem::create_directories(scratch_ / "maker");
    testing_support::MakerServerOptions maker;
    maker.state_dir = scratch_ / "maker";
    maker.https = false;
    maker.base_scheme = "http";
    maker.apps = kApps;
    maker.icon_size = 64;
    maker_ = std::make_unique<testing_support::MakerServer>(maker);
    ASSERT_TRUE(maker_->ok()) << maker_->why_not();

    app::AppOptions options;
    options.headless = true;  // a fresh data folder, transfers and decodes on the virtual clock
    options.load_user_settings = false;
    // Every ad asked for is reported unfilled half a second later: no test
    // ad covers the app's screens (the house interstitial does, once, at
    // the end of the loading screen).
    options.scenario_settings = {{"system_language", "English"}, {"language", "English"},
                                 {"ads_network", "scripted"},    {"ads_fill", "false"},
                                 {"ads_latency", "0.5"},         {"crosspromo_server", maker_->http()}};
    testing_app::KeepToTheTest(options);
    OpenApp(options);
  }

  SceneObject* Find(const std::string& path) { return runtime_.world().FindPath(path); }
  void Click(const std::string& path) {
    SceneObject* target = Find(path);
    ASSERT_NE(target, nullptr) << path;
    const engine::Rect r = engine::WorldRect(*target);
    const Vec2 w = host_->CanvasToWindow({r.x + r.w / 2, r.y + r.h / 2});
    host_->PushMouseButton(static_cast<int>(w.x), static_cast<int>(w.y), true);
    host_->PushMouseButton(static_cast<int>(w.x), static_cast<int>(w.y), false);
  }
  // Runs frames until `done` (asked after each frame's draw, with the
  // frame's number, from 1) says so. Events it pushes are handled in the
  // next frame; a per-frame input callback is not used, as the host counts
  // each of its calls as activity.
  void Run(const std::function<bool(int)>& done) {
    int frame = 0;
    host_->RunWithClock(runtime_.world(), clock_, {}, [&] { return done(++frame); });
  }

  ct_test::ScratchDir scratch_;
  std::unique_ptr<testing_support::MakerServer> maker_;
  engine::VirtualClock clock_{1, kFps};
};

struct Screen {
  const char* name;
  bool more_apps;  // the more-apps panel opened over the settings menu
};

class RestWindowScreenTest : public RestWindowTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(RestWindowScreenTest, ASettledScreenListsNothingThroughAWholeCycleOfTheInterstitialTimer) {
  // One run (a run's frames count from its start): past the loading screen
  // with the catalogue's lists built, the house interstitial that came up
  // at the end of it closed and, for the panel, the settings menu and the
  // panel opened; then a second to settle (the ribbon slides away) and
  // seven at rest, as the timer asks for an interstitial every six seconds.
  const int splash = FramesOf(testing_app::kSplashSeconds) + 2;
  constexpr int kClose = 1, kSettings = 3, kMoreApps = 5, kRest = kMoreApps + 2 + FramesOf(1);
  constexpr int kEnd = kRest + FramesOf(7);
  int ready = -1;  // the frame the screens were ready for the clicks
  bool panel_shown = false;
  int grid_tiles = 0;
  std::int64_t listed = -1, rest_from = 0;
  Run([&](int frame) {
    if (ready < 0 && frame >= splash && log_.Contains(Channel::Info, "CrossPromo Complete")) ready = frame;
    if (ready < 0) return frame > splash + FramesOf(60);
    if (frame == ready + kClose) Click("Canvas/Crosspromotion/interstitial/CloseButton");
    if (GetParam().more_apps && frame == ready + kSettings) Click("Canvas/MainScreen/SettingsButton");
    if (GetParam().more_apps && frame == ready + kMoreApps)
      Click("Canvas/SettingsMenu/Panel/Scroll/Content/MoreAppsButton");
    if (frame == ready + kMoreApps + 2) {
      panel_shown = Find(kPanel)->activeInHierarchy();
      grid_tiles = static_cast<int>(Find(kPanel + "/AppsScroll/panelCrossPromo")->childCount());
    }
    if (frame == ready + kRest) {
      listed = host_->listed_frames();
      rest_from = engine::Time::timeNs();
    }
    return frame >= ready + kEnd;
  });
  ASSERT_GE(ready, 0) << "the catalogue's lists were never built";
  EXPECT_FALSE(Find("Canvas/Crosspromotion/interstitial")->activeInHierarchy());
  if (GetParam().more_apps) {
    ASSERT_TRUE(panel_shown);
    ASSERT_EQ(grid_tiles, kApps);
  }
  const auto within_rest = [&](std::string_view prefix) {
    const std::vector<engine::LogCapture::Line> lines = log_.Find(Channel::Trace, prefix);
    return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.time_ns > rest_from; });
  };
  ASSERT_TRUE(within_rest("ads request interstitial")) << "the rest took in no request";
  ASSERT_TRUE(within_rest("ads load failed interstitial")) << "the rest took in no report of one";
  EXPECT_EQ(host_->listed_frames(), listed) << "a draw at rest walked the scene";
}

INSTANTIATE_TEST_SUITE_P(Screens, RestWindowScreenTest,
                         ::testing::Values(Screen{"TranslatorScreen", false}, Screen{"MoreAppsPanel", true}),
                         [](const ::testing::TestParamInfo<Screen>& param) { return std::string(param.param.name); });

}  // namespace
