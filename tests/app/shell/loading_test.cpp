/*
 * Checks the timed launch sequence on the harness's virtual clock: the state changes under the
 * loading overlay first, and the overlay goes later. Each test builds its own AppHarness, moves
 * time forward with RunUntil or At, then reads BellwickManager::Instance and the scene, so checks
 * must follow the clock in order.
 */
#include <gtest/gtest.h>

#include "app/app_harness.h"
#include "app/shell/bellwick_manager.h"
#include "app/shell/loading.h"
#include "engine/host/screenshot.h"
#include "engine/ui/widgets.h"

namespace {

using app::BellwickManager;
using testing_app::AppHarness;

TEST(LoadingTest, TheMenuComesAtFiveSecondsAndTheOverlayGoesAtTen) {
  testing_app::HarnessOptions no_fill;
  no_fill.settings = {{"ads_fill", "false"}};
  AppHarness app(no_fill);
  auto* loading = app.world().FindObjectOfType<app::Loading>();
  ASSERT_NE(loading, nullptr);
  auto* slider = loading->slide->GetComponent<engine::Slider>();
  // Sampling 10 ms before each deadline and again on it pins the change to that moment; a check at
  // 5.0 alone would also pass if the menu came early.
  app.RunUntil(4.99);
  EXPECT_EQ(engine::NameOf(BellwickManager::Instance->State), "SPLASH");
  app.RunUntil(5.0);
  EXPECT_EQ(engine::NameOf(BellwickManager::Instance->State), "MENU");
  // The slider counts elapsed seconds, so it reads 5 here and 10 when the overlay goes.
  EXPECT_NEAR(slider->value(), 5, 0.01);
  // The launch opportunity was used (no app-open ad fills).
  EXPECT_EQ(app.InterstitialShows(), std::vector<double>{5.0});
  EXPECT_FALSE(BellwickManager::Instance->interOK());
  EXPECT_TRUE(BellwickManager::Instance->LoadingCanvas->activeSelf());
  app.RunUntil(9.99);
  EXPECT_TRUE(BellwickManager::Instance->LoadingCanvas->activeSelf());
  app.RunUntil(10.0);
  EXPECT_FALSE(BellwickManager::Instance->LoadingCanvas->activeSelf());
  EXPECT_NEAR(slider->value(), 10, 0.01);
}

// The opaque splash hides the main screen built under it: none of that is
// drawn, and the frame is the splash all the same.
TEST(LoadingTest, TheMainScreenUnderTheSplashIsNotDrawn) {
  AppHarness app;
  engine::OffscreenView view(540, 960);
  ASSERT_TRUE(view.IsValid()) << view.error();
  app.RunUntil(2);
  view.Redraw(app.world(), 0);
  const int under_splash = view.CulledDraws();
  EXPECT_GT(under_splash, 20) << "the main screen's pictures and labels are drawn under the splash";
  // Past the ten seconds at which the overlay goes.
  app.RunUntil(10.5);
  view.Redraw(app.world(), 0);
  EXPECT_EQ(view.CulledDraws(), 0) << "drawn over nothing opaque, nothing is hidden";
}

TEST(LoadingTest, WithoutTheSplashTheLoadingObjectHidesAndTheStateStaysSplash) {
  AppHarness app;
  // Cleared before the first RunUntil, so the launch frames run with the flag already off.
  BellwickManager::Instance->SPLASH_BUILD = false;
  app.RunUntil(12);
  auto* loading = app.world().FindObjectOfType<app::Loading>();
  EXPECT_FALSE(loading->sceneObject().activeSelf());
  EXPECT_EQ(engine::NameOf(BellwickManager::Instance->State), "SPLASH");
  EXPECT_TRUE(app.InterstitialShows().empty());
}

TEST(LoadingTest, TheBackKeyDoesNothingDuringTheSplash) {
  AppHarness app;
  app.At(2, "back");
  // At 6 s the state is already MENU but the overlay stays until 10 s, so this press covers the
  // second half of the splash.
  app.At(6, "back");
  EXPECT_EQ(engine::NameOf(BellwickManager::Instance->State), "MENU");
  EXPECT_EQ(app.log().Count(engine::Channel::Warning, "CURRENT STATE: "), 2);
}

}  // namespace
