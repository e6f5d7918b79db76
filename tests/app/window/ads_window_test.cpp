// The SDK stand-ins' screens in a real window under an X server of its own
// (Xvfb), answered by real mouse clicks on a virtual clock: the consent
// form, the launch's test app-open ad and its close control, the banner.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "app/app_runtime.h"
#include "app/shell/bellwick_manager.h"
#include "app/window/app_in_window.h"
#include "engine/base/log.h"
#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/window/window_host.h"
#include "engine/storage/preferences.h"
#include "engine/storage/test_files.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/widgets.h"

namespace {

using engine::SceneObject;
using engine::PixelImage;
using engine::Vec2;

struct Rgb {
  int r, g, b;
};
Rgb PixelAt(const PixelImage& frame, Vec2 canvas) {
  const int x = static_cast<int>(canvas.x * frame.width / engine::kCanvasWidth);
  const int y = static_cast<int>(canvas.y * frame.height / engine::kCanvasHeight);
  const std::size_t i = (static_cast<std::size_t>(y) * frame.width + x) * 4;
  return {frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2]};
}
bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
Vec2 Centre(const engine::Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

constexpr Rgb kConsentBlue{26, 115, 232};  // the consent button
constexpr Rgb kBadge{255, 196, 0};        // the "TEST AD" badge
constexpr Rgb kCard{236, 240, 247};       // a test ad's card, the banner strip
constexpr std::int64_t kFps = 25;
constexpr int FramesOf(double seconds) { return static_cast<int>(seconds * kFps + 0.5); }

class AdsWindowTest : public testing_app::AppInWindowTest {
protected:
  // A fresh data folder and a reachable network, the scripted test ads and
  // a consent form to answer.
  virtual app::AppOptions MakeOptions() {
    app::AppOptions options;
    options.headless = true;
    options.load_user_settings = false;
    options.scenario_settings = {{"system_language", "English"}, {"language", "English"},
                                 {"ads_network", "scripted"}, {"consent_required", "true"}};
    testing_app::KeepToTheTest(options);
    return options;
  }
  void SetUp() override {
    StartXServer();
    if (IsSkipped()) return;
    OpenApp(MakeOptions());
  }

  // Runs frames 1..last; input(frame) before a frame, drawn(frame) after it.
  void Run(int last, const std::function<void(int)>& input, const std::function<void(int)>& drawn) {
    engine::VirtualClock clock(1, kFps);
    int frame = 0;
    host_->RunWithClock(
        runtime_.world(), clock, [&] { input(frame + 1); },
        [&] {
          ++frame;
          drawn(frame);
          return frame >= last;
        });
  }
  void Click(const std::string& path, bool down) {
    SceneObject* target = runtime_.world().FindPath(path);
    ASSERT_NE(target, nullptr) << path;
    const Vec2 w = host_->CanvasToWindow(Centre(engine::WorldRect(*target)));
    host_->PushMouseButton(static_cast<int>(w.x), static_cast<int>(w.y), down);
  }
  Rgb At(const std::string& path, Vec2 offset = {}) {
    SceneObject* target = runtime_.world().FindPath(path);
    EXPECT_NE(target, nullptr) << path;
    if (!target) return {};
    const Vec2 c = Centre(engine::WorldRect(*target));
    std::optional<PixelImage> frame = host_->Capture();
    EXPECT_TRUE(frame.has_value());
    return frame ? PixelAt(*frame, {c.x + offset.x, c.y + offset.y}) : Rgb{};
  }
};

TEST_F(AdsWindowTest, TheConsentFormAndTheLaunchAdAreDrawnAndAnsweredByClicks) {
  const int consent = FramesOf(1), launch = FramesOf(5), close = FramesOf(7), banner = FramesOf(10.5);
  bool form_drawn = false, ad_drawn = false, banner_drawn = false;
  int overlay_gone = -1;
  Run(
      banner + 1,
      [&](int frame) {
        if (frame == consent) Click("ConsentForm/Card/Accept", true);
        if (frame == consent + 1) Click("ConsentForm/Card/Accept", false);
        if (frame == close) Click("TestAd/Close", true);
        if (frame == close + 1) Click("TestAd/Close", false);
      },
      [&](int frame) {
        if (frame == consent - 1) form_drawn = Near(At("ConsentForm/Card/Accept", {-200, 0}), kConsentBlue, 8);
        if (frame == launch + 2) {
          ad_drawn = Near(At("TestAd/Badge", {-150, 0}), kBadge, 8) && Near(At("TestAd/Creative", {0, 250}), kCard, 8);
        }
        if (overlay_gone < 0 && !app::BellwickManager::Instance->LoadingCanvas->activeSelf()) overlay_gone = frame;
        // The strip's right end, beside its text.
        if (frame == banner) banner_drawn = Near(At("TestBanner", {525, 70}), kCard, 8);
      });
  EXPECT_TRUE(form_drawn) << "the consent form is not drawn";
  EXPECT_TRUE(log_.Contains(engine::Channel::Trace, "consent form answer accepted"));
  EXPECT_TRUE(ad_drawn) << "the test app-open ad is not drawn";
  EXPECT_TRUE(log_.Contains(engine::Channel::Trace, "ads close app-open test-app-open-linux"));
  // The release pushed before frame close + 1 is handled in close + 2; the
  // close event hides the overlay a frame later.
  EXPECT_EQ(overlay_gone, close + 3);
  EXPECT_EQ(runtime_.world().FindPath("TestAd"), nullptr);
  EXPECT_TRUE(banner_drawn) << "the banner strip is not drawn";
}

// The window app as installed, with no ad server named: the built-in test
// network fills its requests, so the reward offer's Watch button, clicked,
// shows a rewarded ad whose reward unlocks the first locked sound.
class InstalledWindowAdsTest : public AdsWindowTest {
protected:
  app::AppOptions MakeOptions() override {
    app::AppOptions options;
    options.headless = false;  // the window app's own choices
    options.load_user_settings = false;
    options.data_dir = data_.path();
    // Every address the app may reach is the test's closed port, but no ad
    // server is named: what an installed copy starts with.
    testing_app::KeepToTheTest(options);
    for (const auto& setting : std::vector<std::pair<std::string, std::string>>{
             {"system_language", "English"}, {"language", "English"}, {"network", "lan"},
             {"device_time", "2026-01-01 12:00:00"}, {"ads_server", ""}, {"ads_reward_seconds", "2"}})
      options.scenario_settings.push_back(setting);
    return options;
  }
  ct_test::ScratchDir data_;
};

TEST_F(InstalledWindowAdsTest, WithNoAdServerTheWatchButtonsRewardUnlocksTheFirstLockedSound) {
  const int close_launch = FramesOf(7), offer = FramesOf(11), watch = FramesOf(12),
            close_ad = FramesOf(15);
  bool rewarded_on_screen = false, offer_open = false;
  Run(
      close_ad + 3,
      [&](int frame) {
        for (const auto& [at, path] : {std::pair{close_launch, "TestAd/Close"},
                                       std::pair{offer, "Canvas/MainScreen/Translator/TranslatorPanel/RewardOfferButton"},
                                       std::pair{watch, "Canvas/RewardPanel/Panel/continueBT"},
                                       std::pair{close_ad, "TestAd/Close"}}) {
          if (frame == at) Click(path, true);
          if (frame == at + 1) Click(path, false);
        }
      },
      [&](int frame) {
        if (frame == watch - 1) offer_open = runtime_.world().FindPath("Canvas/RewardPanel")->activeSelf();
        if (frame == watch + 5) rewarded_on_screen = Near(At("TestAd/Badge", {-150, 0}), kBadge, 8);
      });
  EXPECT_TRUE(offer_open) << "the offer did not open";
  EXPECT_TRUE(log_.Contains(engine::Channel::Trace, "ads close app-open test-app-open-linux"));
  EXPECT_TRUE(rewarded_on_screen) << "no rewarded test ad is drawn";
  EXPECT_TRUE(log_.Contains(engine::Channel::Trace, "ads reward rewarded test-rewarded-linux unlock 1"));
  EXPECT_TRUE(engine::Preferences::HasKey("Hungry"));
  EXPECT_FALSE(runtime_.world()
                   .FindPath("Canvas/MainScreen/Translator/SoundboardPanel/Buttons/Hungry/Lock")
                   ->activeSelf());
  EXPECT_EQ(log_.Count(engine::Channel::Error), 0);
}

}  // namespace
