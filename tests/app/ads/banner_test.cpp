// The banner: the house banner until a banner view exists, then the view,
// shown and hidden on request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads_support.h"

namespace {

using ads_test::Ads;
using ads_test::Manager;
using ads_test::Options;
using ads_test::TraceTimes;
using engine::Channel;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::IsEmpty;
using testing_app::AppHarness;

TEST(BannerTest, BeforeTheRequestTheHouseBannerStandsInAndTheSdkIsNotTouched) {
  AppHarness app(Options());
  app.RunUntil(1);
  app.At(2, "call AdmobManager.ShowBanner");
  app.At(2.5, "call AdmobManager.HideBanner");
  EXPECT_EQ(app.log().Count(Channel::Warning, "NO IMAGE FOR BANNER"), 1);  // the house banner was asked
  EXPECT_THAT(app.Traces("ads banner"), IsEmpty());
}

TEST(BannerTest, TheRequestCreatesAHiddenBottomBannerThatLaterShowsAndHidesOnRequest) {
  AppHarness app(Options());
  Manager().BannerBG->SetActive(true);
  app.RunUntil(3.2);
  EXPECT_EQ(app.Traces("ads banner create"),
            std::vector<std::string>{"ads banner create test-banner-linux 360x56 bottom"});
  EXPECT_THAT(ads_test::Times(app, Channel::Info, "Loading banner ad."), ElementsAre(DoubleNear(3.2, 1e-6)));
  EXPECT_FALSE(Manager().BannerBG->activeSelf());
  EXPECT_EQ(Ads().ad_unit_banner, "test-banner-linux");
  app.RunUntil(4.5);  // loaded at 3.7, still hidden
  engine::SceneObject* strip = app.world().FindPath("TestBanner");
  ASSERT_NE(strip, nullptr);
  EXPECT_FALSE(strip->activeSelf());
  app.RunUntil(5);  // the splash shows it
  EXPECT_TRUE(strip->activeSelf());
  EXPECT_EQ(strip->rect().size.y, 56 * 3);
  app.At(10.5, "tap TestAd/Close");                    // the launch's app-open ad
  app.At(11, "tap Canvas/MainScreen/SettingsButton");  // the settings screen hides it
  EXPECT_FALSE(strip->activeSelf());
  EXPECT_THAT(app.Traces("ads banner hide"), ElementsAre("ads banner hide test-banner-linux",
                                                         "ads banner hide test-banner-linux"));
}

TEST(BannerTest, AFailedLoadIsLoggedAndLaterShowsStillGoToTheEmptyView) {
  AppHarness app(Options());
  app.At(0, "ad next banner nofill \"No fill for banners.\"");
  app.RunUntil(4);
  EXPECT_TRUE(app.log().Contains(Channel::Error, "Banner view failed to load an ad with error : No fill for banners."));
  app.At(6, "call AdmobManager.ShowBanner");
  EXPECT_EQ(app.Traces("ads banner show test-banner-linux").size(), 2u);  // the splash's and this one
  EXPECT_EQ(app.log().Count(Channel::Warning, "NO IMAGE FOR BANNER"), 0);
  EXPECT_EQ(app.world().FindPath("TestBanner"), nullptr);
}

TEST(BannerTest, ARequestAfterTheSplashHidesTheHouseBannerTheViewAndTheBackdrop) {
  // The consent answers are slow: the banner is requested at 3 + 5.6 s.
  AppHarness app(Options({{"consent_latency", "2.8"}}));
  app.RunUntil(5);
  EXPECT_EQ(app.log().Count(Channel::Warning, "NO IMAGE FOR BANNER"), 1);  // the house banner at 5 s
  Manager().BannerBG->SetActive(true);
  app.RunUntil(8.6);
  EXPECT_THAT(TraceTimes(app, "ads banner create"), ElementsAre(DoubleNear(8.6, 1e-6)));
  EXPECT_THAT(TraceTimes(app, "ads banner hide"), ElementsAre(DoubleNear(8.6, 1e-6)));
  EXPECT_FALSE(Manager().BannerBG->activeSelf());
  app.RunUntil(10);
  ASSERT_NE(app.world().FindPath("TestBanner"), nullptr);
  EXPECT_FALSE(app.world().FindPath("TestBanner")->activeSelf());
}

}  // namespace
