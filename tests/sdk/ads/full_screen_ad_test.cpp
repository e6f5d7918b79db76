// The full-screen ads of the stand-in: loading, showing once, destroying,
// and what still arrives for an ad destroyed on screen.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/widgets.h"
#include "sdk/ads/banner_view.h"
#include "sdk/ads/interstitial_ad.h"
#include "sdk/ads/rewarded_ad.h"
#include "sdk/sdk_fixture.h"

namespace {

using namespace sdk::ads;

class FullScreenAdTest : public sdk_test::SdkWorld {
protected:
  // Loads an ad and waits for it, so that a test can start from a loaded one. The result is null
  // if the load failed, and the expectations inside have then already failed the test.
  template <typename T>
  std::shared_ptr<T> LoadNow(const std::string& unit) {
    std::shared_ptr<T> out;
    int calls = 0;
    T::Load(unit, AdRequest{{"cats"}}, [&](std::shared_ptr<T> ad, std::optional<LoadAdError> error) {
      ++calls;
      EXPECT_FALSE(error);
      out = ad;
    });
    // The callback writes to this function's locals, so the clock has to run past the load before
    // they go out of scope.
    RunFor(1);
    EXPECT_EQ(calls, 1);
    return out;
  }
  // Clicks the close button of the ad on screen. When there is none, the assertion fails the test
  // but leaves just this helper, and the caller's next lines still run.
  void TapClose() {
    engine::SceneObject* close = world_.FindPath("TestAd/Close");
    ASSERT_NE(close, nullptr);
    close->GetComponent<engine::Button>()->Click();
  }
};

TEST_F(FullScreenAdTest, LoadsReportOnceWithTheAdOrTheNetworksError) {
  ScriptedNetwork& network = UseScripted();
  // Scripts one failure: of the two valid loads below, the first gets this error and the second
  // gets an ad.
  network.ScriptLoad(AdKind::Interstitial, AdError{kErrorNoFill, "Nothing today."});
  std::vector<std::string> results;
  auto record = [&](std::shared_ptr<InterstitialAd> ad, std::optional<LoadAdError> error) {
    results.push_back(ad ? "ad" : "error " + error->GetMessage());
  };
  InterstitialAd::Load("unit-1", {}, record);
  InterstitialAd::Load("unit-1", {}, record);
  InterstitialAd::Load("", {}, record);
  EXPECT_TRUE(results.empty());  // never during the call
  RunFor(1);
  // The empty unit was asked for last but is reported first, and it did not use up the scripted
  // error.
  EXPECT_EQ(results, (std::vector<std::string>{"error Invalid request: the ad unit identifier is empty.",
                                               "error Nothing today.", "ad"}));
}

TEST_F(FullScreenAdTest, AnAdShowsOnceAndASecondAdCannotOpenOverIt) {
  UseScripted();
  auto first = LoadNow<InterstitialAd>("unit-1");
  auto second = LoadNow<InterstitialAd>("unit-2");
  ASSERT_TRUE(first && second);
  std::vector<std::string> events;
  for (auto* ad : {first.get(), second.get()}) {
    // The handlers keep their own copy of the name, because this one ends with each turn of the
    // loop.
    const std::string name = ad->unit();
    ad->OnAdFullScreenContentOpened += [&events, name] { events.push_back(name + " opened"); };
    ad->OnAdFullScreenContentClosed += [&events, name] { events.push_back(name + " closed"); };
    ad->OnAdFullScreenContentFailed += [&events, name](AdError e) { events.push_back(name + " failed: " + e.message); };
  }
  first->Show();
  // An ad counts as used from the moment it is shown, not from when it closes.
  EXPECT_FALSE(first->CanShowAd());
  second->Show();
  Frames(1);
  TapClose();
  Frames(1);
  // With the screen free again, the refusal now comes from the ad having been used, which has a
  // message of its own.
  first->Show();
  Frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"unit-1 opened", "unit-2 failed: Another full-screen ad is already on screen.",
                                              "unit-1 closed", "unit-1 failed: The ad has already been shown."}));
  EXPECT_EQ(world_.FindPath("TestAd"), nullptr);
}

TEST_F(FullScreenAdTest, AnAdDestroyedOffScreenRaisesNothingMore) {
  UseScripted();
  auto ad = LoadNow<InterstitialAd>("unit-1");
  int events = 0;
  ad->OnAdFullScreenContentFailed += [&](AdError) { ++events; };
  ad->Destroy();
  EXPECT_FALSE(ad->CanShowAd());
  // Unlike an ad that was already shown, a destroyed one does not even report a failure.
  ad->Show();
  RunFor(1);
  EXPECT_EQ(events, 0);
}

TEST_F(FullScreenAdTest, ARewardedAdDestroyedAndDroppedOnScreenStillDeliversItsRewardAndItsClose) {
  sdk::ads::AdsConfig config;
  config.reward_seconds = 2;
  MobileAds::Configure(config);
  UseScripted();
  auto ad = LoadNow<RewardedAd>("unit-r");
  std::vector<std::string> events;
  ad->OnAdFullScreenContentClosed += [&] { events.push_back("closed"); };
  ad->OnAdPaid += [&](AdValue v) { events.push_back("paid " + std::to_string(v.Value)); };
  ad->Show([&](Reward r) { events.push_back("reward " + r.Type); });
  // Looks the label up afresh on each call and does not check for null, so it may be called just
  // while the ad is on screen.
  const auto status = [&] { return world_.FindPath("TestAd/Status")->GetComponent<engine::Text>()->text(); };
  EXPECT_EQ(status(), "Reward in 2 s");
  Frames(1);
  // The app replaces it from its paid handler.
  ad->Destroy();
  // Drops the test's own reference as well, so what follows has to arrive without the caller
  // keeping the ad alive.
  ad.reset();
  RunFor(1);
  EXPECT_EQ(status(), "Reward in 1 s");
  // With the second before, this passes the two-second countdown, and the reward is earned
  // although the ad was destroyed.
  RunFor(1.1);
  EXPECT_EQ(status(), "Reward earned: 1 unlock");
  TapClose();
  Frames(2);
  EXPECT_EQ(events, (std::vector<std::string>{"paid 4000", "reward unlock", "closed"}));
}

TEST_F(FullScreenAdTest, SkippingARewardedAdBeforeTheCountdownEndsGivesNoReward) {
  UseScripted();
  auto ad = LoadNow<RewardedAd>("unit-r");
  int rewards = 0;
  int closes = 0;
  ad->OnAdFullScreenContentClosed += [&] { ++closes; };
  ad->Show([&](Reward) { ++rewards; });
  RunFor(1);
  EXPECT_EQ(world_.FindPath("TestAd/Close/Label")->GetComponent<engine::Text>()->text(), "Skip");
  TapClose();
  // Runs on well after the close to show that the abandoned countdown does not pay out later and
  // that the close is not reported twice.
  RunFor(10);
  EXPECT_EQ(rewards, 0);
  EXPECT_EQ(closes, 1);
}

TEST_F(FullScreenAdTest, ABannerThatLoadsWhileAnAdIsOnScreenStaysUnderIt) {
  UseScripted();
  auto ad = LoadNow<InterstitialAd>("unit-1");
  // Shown before the banner exists, so plain creation order would put the banner on top.
  ad->Show();
  auto banner = std::make_shared<BannerView>("unit-b", AdSize{360, 56}, AdPosition::Bottom);
  banner->LoadAd({});
  RunFor(1);
  ASSERT_NE(world_.FindPath("TestBanner"), nullptr);
  EXPECT_TRUE(world_.FindPath("TestBanner")->activeSelf());  // a new view shows once loaded
  // Later children are drawn over earlier ones, so the ad has to remain the last child of the
  // root.
  EXPECT_EQ(world_.root().children().back()->name(), "TestAd");
}

}  // namespace
