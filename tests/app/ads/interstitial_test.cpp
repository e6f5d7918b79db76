// Interstitials: the overlay second, the pacing reset, the house fallback
// and the failures, through the whole app.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads_support.h"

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

constexpr const char* kRequest = "ads request interstitial test-interstitial-linux";

// The splash keeps the loading screen up until 10 s and shows the launch
// app-open ad at 5 s; these timelines use the seconds before.

TEST(InterstitialTest, ALoadedInterstitialShowsAfterOneSecondOfOverlayAndResetsThePacingOneFrameAfterOpening) {
  AppHarness app(Options());
  app.RunUntil(0.9);
  ASSERT_TRUE(Ads().InterstitialIsLoaded());  // requested at 0, loaded at 0.5
  app.At(1, "call BellwickManager.CallInterstitial");
  EXPECT_TRUE(Ads().ADLOAD->activeSelf());
  EXPECT_THAT(TraceTimes(app, "show AdmobManager.ADLOAD"), ElementsAre(DoubleNear(1, 1e-6)));
  app.RunUntil(2 - kFrame);
  EXPECT_THAT(app.Traces("ads show interstitial"), IsEmpty());
  app.RunUntil(2);
  EXPECT_THAT(TraceTimes(app, "ads show interstitial test-interstitial-linux"), ElementsAre(DoubleNear(2, 1e-6)));
  EXPECT_THAT(TraceTimes(app, "hide AdmobManager.ADLOAD"), ElementsAre(DoubleNear(2, 1e-6)));
  EXPECT_NE(app.world().FindPath("TestAd"), nullptr);

  // The opening is raised in the next frame; the reset follows one frame
  // later, whatever the pacing held then.
  Manager().SetPacing(3, true);
  app.RunUntil(2 + kFrame);
  EXPECT_THAT(TraceTimes(app, "ads opened interstitial"), ElementsAre(DoubleNear(2 + kFrame, 1e-6)));
  EXPECT_EQ(Manager().timer(), 3);
  EXPECT_TRUE(Manager().interOK());
  app.RunUntil(2 + 2 * kFrame);
  EXPECT_EQ(Manager().timer(), 0);
  EXPECT_FALSE(Manager().interOK());
  EXPECT_FALSE(Ads().InterstitialIsLoaded());  // shown: held, no longer showable

  // Closing hides the loading screen; no handler asks for a new one: the
  // pacing does, at its counter value 5 (reset at 2 s: 3, 4, 5, 6, 7 s).
  const auto before = app.Traces(kRequest).size();
  app.At(3, "tap TestAd/Close");
  app.RunUntil(3 + kFrame);
  EXPECT_FALSE(Manager().LoadingCanvas->activeSelf());
  EXPECT_EQ(app.world().FindPath("TestAd"), nullptr);
  app.RunUntil(6.9);
  EXPECT_EQ(app.Traces(kRequest).size(), before);
  app.RunUntil(7);
  EXPECT_EQ(app.Traces(kRequest).size(), before + 1);
  EXPECT_EQ(TraceTimes(app, "ads destroy interstitial").back(), 7);
}

TEST(InterstitialTest, WithNothingLoadedTheHouseInterstitialIsAskedAndNoOverlayShows) {
  AppHarness app(Options({{"ads_fill", "false"}}));
  app.At(1, "call BellwickManager.CallInterstitial");
  app.RunUntil(2.5);
  EXPECT_THAT(ads_test::Times(app, Channel::Info, "Interstitial is not ready yet"), ElementsAre(DoubleNear(1, 1e-6)));
  // The house interstitial was asked (it has no catalogue to show here).
  EXPECT_THAT(ads_test::Times(app, Channel::Warning, "NO IMAGE FOR INTERSTITIAL"), ElementsAre(DoubleNear(1, 1e-6)));
  EXPECT_THAT(app.Traces("show AdmobManager.ADLOAD"), IsEmpty());
  EXPECT_THAT(app.Traces("ads show"), IsEmpty());
}

TEST(InterstitialTest, AFailedLoadIsLoggedWithTheNetworksTextAndNothingIsLoaded) {
  AppHarness app(Options());
  app.At(0, "ad next interstitial nofill \"No ad to show right now.\"");
  app.RunUntil(1);
  EXPECT_TRUE(app.log().Contains(Channel::Error, "interstitial ad failed to load an ad with error: No ad to show right now."));
  EXPECT_FALSE(Ads().InterstitialIsLoaded());
  EXPECT_EQ(Ads().interstitial, nullptr);
  // The pacing's request at counter value 5 fills this time.
  app.RunUntil(5.6);
  EXPECT_TRUE(Ads().InterstitialIsLoaded());
}

TEST(InterstitialTest, AFailureToOpenIsLoggedAndChangesNothingElse) {
  AppHarness app(Options());
  app.At(0.6, "ad next interstitial fail-open \"The ad expired.\"");
  app.At(1, "call BellwickManager.CallInterstitial");
  Manager().SetPacing(Manager().timer(), true);
  app.RunUntil(2.5);
  EXPECT_TRUE(
      app.log().Contains(Channel::Error, "Interstitial ad failed to open full screen content with error : The ad expired."));
  EXPECT_TRUE(Manager().LoadingCanvas->activeSelf());
  EXPECT_TRUE(Manager().interOK());  // no opening: no reset
  EXPECT_EQ(app.world().FindPath("TestAd"), nullptr);
}

TEST(InterstitialTest, WhenTheHeldInterstitialIsReplacedDuringTheOverlayTheShowFailsToOpen) {
  AppHarness app(Options());
  app.At(1, "call BellwickManager.CallInterstitial");
  app.At(1.6, "call AdmobManager.RequestInterstitial");  // destroys the held one, loads at 2.1
  app.RunUntil(2.2);
  EXPECT_THAT(app.Traces("ads show interstitial"), IsEmpty());  // nothing held at the show step
  EXPECT_FALSE(Ads().ADLOAD->activeSelf());
}

}  // namespace
