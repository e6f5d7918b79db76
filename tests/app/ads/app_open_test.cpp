// App-open ads: the four-hour expiry by the device's local clock, both
// resume triggers, the close, the failures; and the launch sequence of the
// splash with its advertisement.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads_support.h"
#include "engine/core/local_clock.h"

namespace {

using ads_test::Ads;
using ads_test::kFrame;
using ads_test::Manager;
using ads_test::Options;
using ads_test::TraceTimes;
using engine::Channel;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::IsEmpty;
using testing_app::AppHarness;

constexpr const char* kShow = "ads show app-open test-app-open-linux";
// Logged whenever no ad can be shown: for an expired one and for one already used, not only when
// nothing has loaded.
constexpr const char* kNotLoaded = "App open ad not loaded";

// The app-open ad is asked for at 0.2 s and loads at 1.0 s, at 10:00:00 on
// the device's clock.
ads_test::Settings LoadedAtTen(ads_test::Settings more = {}) {
  // One second early, because the ad arrives after 0.2 + 0.8 s. Another latency would move the
  // expiry away from 14:00:00, on which the cases below depend.
  more.emplace_back("device_time", "2026-05-04 09:59:59");
  more.emplace_back("ads_latency", "0.8");
  return more;
}

// The clock text is set at 2 s and the app resumes at 2.5 s, so 13:59:59 still leaves the resume
// short of 14:00:00.
struct ExpiryCase {
  const char* clock;
  bool shown;
};

class AppOpenExpiry : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(AppOpenExpiry, AReturnToTheForegroundShowsTheAdOnlyBeforeFourHoursHavePassed) {
  const ExpiryCase c = GetParam();
  AppHarness app(Options(LoadedAtTen()));
  app.RunUntil(1);
  ASSERT_TRUE(app.log().Contains(Channel::Warning, "App open ad loaded"));
  EXPECT_EQ(engine::LocalClock::FormatIso(*Ads()._expireTime), "2026-05-04 14:00:00");
  app.At(2, std::string("clock \"") + c.clock + "\"");
  app.At(2.1, "pause");
  app.At(2.5, "resume");  // interOK is still true: the resume trigger asks
  app.RunUntil(2.6);
  if (c.shown) {
    EXPECT_THAT(TraceTimes(app, kShow), ElementsAre(DoubleNear(2.5, 1e-6)));
    // The foreground notification asks too, a frame later: shown already.
    EXPECT_THAT(ads_test::Times(app, Channel::Warning, kNotLoaded), ElementsAre(DoubleNear(2.5 + kFrame, 1e-6)));
  } else {
    EXPECT_THAT(app.Traces("ads show"), IsEmpty());
    EXPECT_THAT(ads_test::Times(app, Channel::Warning, kNotLoaded),
                ElementsAre(DoubleNear(2.5, 1e-6), DoubleNear(2.5 + kFrame, 1e-6)));
    // Every later attempt is refused the same way; the stale ad is kept.
    app.At(3, "call AdmobManager.ShowOPENAdIfAvailable");
    // Two refusals come from the resume and its notification, the third from the call just made.
    EXPECT_EQ(app.log().Count(Channel::Warning, kNotLoaded), 3);
    EXPECT_THAT(app.Traces("ads destroy app-open"), IsEmpty());
    // The one request is the start's own: a refusal for age does not load a replacement.
    EXPECT_EQ(app.Traces("ads request app-open").size(), 1u);
    EXPECT_TRUE(Ads().AppOpenLoaded());
  }
}

// 13:59:59 and 14:00:00 stand on either side of the limit. The last case is a day later at 10:00,
// which a comparison of the time of day alone would take for earlier than 14:00.
INSTANTIATE_TEST_SUITE_P(Clocks, AppOpenExpiry,
                         ::testing::Values(ExpiryCase{"2026-05-04 13:59:00", true},
                                           ExpiryCase{"2026-05-04 13:59:59", true},
                                           ExpiryCase{"2026-05-04 14:00:00", false},
                                           ExpiryCase{"2026-05-04 16:30:00", false},
                                           ExpiryCase{"2026-05-05 10:00:00", false}));

TEST(AppOpenTest, ClosingHidesTheLoadingScreenAndLoadsANewOneThatExpiresFourHoursAfterItLoads) {
  AppHarness app(Options(LoadedAtTen()));
  // A minute before the first ad expires, so it can still be shown.
  app.At(2, "clock \"2026-05-04 13:59:00\"");
  app.At(2.1, "call AdmobManager.ShowOPENAdIfAvailable");
  app.RunUntil(2.5);
  ASSERT_TRUE(Manager().LoadingCanvas->activeSelf());
  app.At(3, "tap TestAd/Close");
  // The tap takes effect in the next frame, which is also when the new request goes out. With the
  // latency of 0.8 s that ad loads at 3.8 s plus one frame.
  app.RunUntil(3 + kFrame);
  EXPECT_FALSE(Manager().LoadingCanvas->activeSelf());
  EXPECT_THAT(TraceTimes(app, "ads request app-open"), ElementsAre(DoubleNear(0.2, 1e-6), DoubleNear(3 + kFrame, 1e-6)));
  app.RunUntil(3.8 + kFrame);
  ASSERT_TRUE(Ads().AppOpenLoaded());
  // Exact only because the run stops in the frame of the load; a later look would find less than
  // four hours left.
  EXPECT_EQ(*Ads()._expireTime - engine::LocalClock::Now(), std::chrono::hours(4));
}

TEST(AppOpenTest, WithThePacingClosedOnlyTheForegroundNotificationAsks) {
  AppHarness app(Options(LoadedAtTen()));
  app.RunUntil(2);
  app.At(2.1, "pause");
  // Closes the pacing while the app is paused and hands the timer back unchanged, so only the flag
  // differs at the resume.
  Manager().SetPacing(Manager().timer(), false);
  app.At(2.5, "resume");
  // Checked at 2.5 s itself, before the next frame brings the notification. That frame is what
  // tells the two triggers apart.
  EXPECT_THAT(app.Traces("ads show"), IsEmpty());  // the resume trigger held back
  app.RunUntil(2.5 + kFrame);
  EXPECT_THAT(TraceTimes(app, kShow), ElementsAre(DoubleNear(2.5 + kFrame, 1e-6)));
  EXPECT_EQ(app.Traces("ads app-state"), (std::vector<std::string>{"ads app-state background", "ads app-state foreground"}));
}

TEST(AppOpenTest, LoadErrorsAndFailuresToOpenAreLoggedWithTheirTexts) {
  {
    // The inner scope ends this app before the second one is made. Ads() and Manager() reach the
    // app through static instances, so two apps must not overlap.
    AppHarness app(Options());
    app.At(0, "ad next app-open nofill \"No fill for this unit.\"");
    app.RunUntil(1);
    EXPECT_TRUE(app.log().Contains(Channel::Error, "App open error : No fill for this unit."));
    EXPECT_FALSE(app.log().Contains(Channel::Error, "Unexpected error"));
    EXPECT_FALSE(Ads().AppOpenLoaded());
  }
  AppHarness app(Options());
  // This ad loads normally and fails only when it is shown, so the error comes from the opening
  // and not from the load.
  app.At(0, "ad next app-open fail-open \"The ad could not be presented.\"");
  app.At(2, "call AdmobManager.ShowOPENAdIfAvailable");
  app.RunUntil(2.5);
  EXPECT_TRUE(app.log().Contains(
      Channel::Error, "App open ad failed to open full screen content with error : The ad could not be presented."));
  // A failed opening does not go the way of a close, which would hide the loading screen and
  // request the next ad.
  EXPECT_TRUE(Manager().LoadingCanvas->activeSelf());
  EXPECT_EQ(app.Traces("ads request app-open").size(), 1u);  // no new request
}

// --- the launch ---------------------------------------------------------------

TEST(SplashAdTest, TheLaunchShowsTheAppOpenAdAndTheBannerAndClosingItAtSevenHidesTheOverlayAtOnce) {
  AppHarness app(Options());
  app.RunUntil(5);
  EXPECT_THAT(TraceTimes(app, kShow), ElementsAre(DoubleNear(5, 1e-6)));
  EXPECT_THAT(TraceTimes(app, "ads banner show test-banner-linux"), ElementsAre(DoubleNear(5, 1e-6)));
  EXPECT_EQ(Manager().State, app::AppState::Menu);
  EXPECT_FALSE(app.log().Contains(Channel::Info, "Interstitial is not ready yet"));  // no interstitial tried
  app.At(7, "tap TestAd/Close");
  // Runs past the ten-second mark at which the overlay goes by itself, so the single hide line
  // also shows that no second one is logged there.
  app.RunUntil(12);
  EXPECT_THAT(TraceTimes(app, "hide BellwickManager.LoadingCanvas"), ElementsAre(DoubleNear(7 + kFrame, 1e-6)));
}

TEST(SplashAdTest, WithoutAnAppOpenAdTheLaunchUsesTheInterstitialOpportunity) {
  AppHarness app(Options());
  app.At(0, "ad next app-open nofill");
  app.RunUntil(6);
  EXPECT_THAT(app.Traces("ads show app-open"), IsEmpty());
  // The ad overlay comes up at 5 s, when the app-open ad would have shown, and the interstitial
  // follows one second later.
  EXPECT_THAT(TraceTimes(app, "show AdmobManager.ADLOAD"), ElementsAre(DoubleNear(5, 1e-6)));
  EXPECT_THAT(TraceTimes(app, "ads show interstitial"), ElementsAre(DoubleNear(6, 1e-6)));
  app.At(7, "tap TestAd/Close");
  app.RunUntil(7 + kFrame);
  EXPECT_FALSE(Manager().LoadingCanvas->activeSelf());
}

TEST(SplashAdTest, TheHouseInterstitialLeavesTheOverlayUntilTenSeconds) {
  // No request fills, so the launch finds neither an app-open ad nor an interstitial. With no ad
  // to close, nothing hides the overlay early, and 9.99 s and 10 s bracket its end.
  AppHarness app(Options({{"ads_fill", "false"}}));
  app.RunUntil(9.99);
  EXPECT_TRUE(app.log().Contains(Channel::Info, "Interstitial is not ready yet"));
  EXPECT_TRUE(Manager().LoadingCanvas->activeSelf());
  app.RunUntil(10);
  EXPECT_FALSE(Manager().LoadingCanvas->activeSelf());
}

TEST(SplashAdTest, WithoutTheSplashNoLaunchAdNoBannerAndNoConsentRequest) {
  AppHarness app(Options({{"consent_required", "true"}}));
  // Set before the first frame runs, since the launch sequence depends on it.
  Manager().SPLASH_BUILD = false;
  app.RunUntil(12);
  EXPECT_THAT(app.Traces("ads show"), IsEmpty());
  EXPECT_THAT(app.Traces("ads banner show"), IsEmpty());
  // The form needs two answers of 0.1 s each, the update and the load, hence 0.2 s. It is never
  // answered in this run.
  EXPECT_EQ(app.Traces("consent form show").size(), 1u);  // only the start's own, at 0.2 s
  // The launch sequence is what moves the app to the menu at 5 s; without it the state stays where
  // it began.
  EXPECT_EQ(Manager().State, app::AppState::Splash);
}

}  // namespace
