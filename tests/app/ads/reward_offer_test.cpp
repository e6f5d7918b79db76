// The reward offer panel: its countdown bar, its buttons and its reopening.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads_support.h"
#include "app/ads/reward_video.h"
#include "app/translator/app_manager.h"
#include "engine/storage/preferences.h"
#include "engine/storage/test_files.h"
#include "engine/ui/widgets.h"

namespace {

using ads_test::Options;
using engine::Channel;
using testing::DoubleNear;
using testing::ElementsAre;
using testing_app::AppHarness;

// One countdown step: a 0.033 s wait ends on the 10th frame at 300 fps.
constexpr double kStep = 10.0 / 300;
constexpr const char* kOpener = "tap Canvas/MainScreen/Translator/TranslatorPanel/RewardOfferButton";
constexpr const char* kWatch = "tap Canvas/RewardPanel/Panel/continueBT";
constexpr const char* kSounds[] = {"Happy", "Hungry", "Purr", "Angry", "Kitten", "Sleepy", "Curious", "Hunter", "Lonely"};

app::RewardVideo& Offer(AppHarness& app) { return *app.world().FindObjectOfType<app::RewardVideo>(); }
engine::Image& Bar(AppHarness& app) { return *Offer(app).slider->GetComponent<engine::Image>(); }

TEST(RewardOfferTest, TheBarDrainsFromGreenToRedAndThePanelClosesItselfAfter200Steps) {
  AppHarness app(Options({{"ads_fill", "false"}}));
  app.RunUntil(11);  // the splash is gone
  app.At(12, kOpener);
  app::RewardVideo& offer = Offer(app);
  ASSERT_TRUE(offer.sceneObject().activeSelf());
  // Full at once, coloured like 199 of 200.
  EXPECT_FLOAT_EQ(Bar(app).fill_amount(), 1);
  EXPECT_NEAR(Bar(app).color().r, 0.005f, 1e-6);
  EXPECT_NEAR(Bar(app).color().g, 0.995f, 1e-6);
  EXPECT_EQ(Bar(app).color().b, 0);
  EXPECT_FALSE(offer.nothanks->activeSelf());
  EXPECT_EQ(app.Traces("tween restart Canvas/RewardPanel/Panel/continueBT").size(), 1u);

  // Half-way: 100 steps done.
  app.RunUntil(12 + 99 * kStep);
  EXPECT_EQ(offer.steps_left(), 100);
  EXPECT_FLOAT_EQ(Bar(app).fill_amount(), 0.5f);
  EXPECT_FLOAT_EQ(Bar(app).color().r, 0.5f);
  EXPECT_FLOAT_EQ(Bar(app).color().g, 0.5f);

  // Empty at the 200th step, 199 waits after the opening; closed one wait
  // later.
  app.RunUntil(12 + 199 * kStep);
  EXPECT_EQ(Bar(app).fill_amount(), 0);
  EXPECT_EQ(Bar(app).color(), (engine::Color{1, 0, 0, 1}));
  EXPECT_TRUE(offer.sceneObject().activeSelf());
  app.RunUntil(12 + 200 * kStep);
  EXPECT_FALSE(offer.sceneObject().activeSelf());
  EXPECT_FALSE(offer.nothanks->activeSelf());
}

TEST(RewardOfferTest, TheDeclineButtonComesAfter2Point2SecondsCountedFromTheLatestOpening) {
  AppHarness app(Options({{"ads_fill", "false"}}));
  app.RunUntil(11);
  app.At(12, kOpener);
  app::RewardVideo& offer = Offer(app);
  app.At(13, "tap Canvas/RewardPanel/Panel/continueBT");  // closes it
  EXPECT_FALSE(offer.sceneObject().activeSelf());
  EXPECT_TRUE(app.log().Contains(Channel::Info, "Call Reward Video"));
  app.At(13.5, kOpener);
  EXPECT_EQ(offer.steps_left(), 199);  // started over
  app.RunUntil(14.3);
  EXPECT_FALSE(offer.nothanks->activeSelf());  // not 2.2 s after the first opening
  app.RunUntil(15.7 - 0.01);
  EXPECT_FALSE(offer.nothanks->activeSelf());
  app.RunUntil(15.7 + 0.01);
  EXPECT_TRUE(offer.nothanks->activeSelf());
  EXPECT_EQ(app.Traces("tween restart Canvas/RewardPanel/Panel/nothanks").size(), 1u);
  EXPECT_EQ(app.Traces("tween restart Canvas/RewardPanel/Panel/continueBT").size(), 2u);
}

TEST(RewardOfferTest, BothButtonsOnlyLogTheirLine) {
  AppHarness app(Options({{"ads_fill", "false"}}));
  app.RunUntil(0.5);
  app.At(1, "call RewardVideo.RewardButton");
  app.At(1, "call RewardVideo.ContinueButton");
  EXPECT_EQ(app.log().Count(Channel::Info, "Call Reward Video"), 2);
  EXPECT_TRUE(app.Traces("ads show").empty());
}

// The offer's Watch button keeps its promise: the first still-locked sound
// in soundboard order goes the way of a tap on it, so the rewarded ad
// shows for it and its reward unlocks it.
TEST(RewardOfferTest, WatchShowsTheRewardedAdForTheFirstLockedSoundAndItsRewardUnlocksIt) {
  struct Case {
    const char* name;
    std::vector<std::string> unlocked_before;  // besides Happy
    const char* expected;
  } cases[] = {
      {"first run", {}, "Hungry"},
      {"a gap further on", {"Hungry", "Purr", "Kitten"}, "Angry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppHarness app(Options({{"ads_reward_seconds", "3"}}));
    ads_test::NoSplash();
    for (const std::string& key : c.unlocked_before) engine::Preferences::SetString(key, "1");
    app.RunUntil(1.9);
    ASSERT_TRUE(ads_test::Ads().HasVideo());
    app.At(2, kOpener);
    app.At(2.5, kWatch);
    EXPECT_FALSE(Offer(app).sceneObject().activeSelf());
    EXPECT_EQ(app.Traces("ads show rewarded test-rewarded-linux").size(), 1u);
    EXPECT_EQ(ads_test::Ads().item, c.expected);
    app.RunUntil(2.5 + 3.3);
    EXPECT_TRUE(engine::Preferences::HasKey(c.expected));
    EXPECT_EQ(app.Traces(std::string("sound play ") + c.expected + " ").size(), 1u);
  }
}

// With nothing to show, Watch ends as a tap on the sound does: the toast.
TEST(RewardOfferTest, WatchWithNoAdReadySaysSoAsATapOnTheSoundWould) {
  AppHarness app(Options({{"ads_fill", "false"}}));
  ads_test::NoSplash();
  app.At(1, kOpener);
  app.At(1.5, kWatch);
  EXPECT_EQ(app.Traces("toast Connection error, try again").size(), 1u);
  EXPECT_TRUE(app.Traces("ads show").empty());
  EXPECT_FALSE(engine::Preferences::HasKey("Hungry"));
}

// Watch with no rewarded ad ready ends as a tap on the sound does in that
// state of the ads: an interstitial and the sound, the sound alone, or the
// toast; never nothing.
TEST(RewardOfferTest, WatchWithNoRewardedAdReadyEndsAsTheAdsStateSays) {
  struct Case {
    const char* name;
    bool interstitial;     // one loaded
    bool opportunity;      // the pacing's opportunity open
    bool network;
    bool ad_shows;         // the overlay, then the interstitial
    bool unlocks;          // Hungry unlocked and played at once
  } cases[] = {
      {"interstitial and an open opportunity", true, true, true, true, true},
      {"interstitial, opportunity used", true, false, true, false, true},
      {"interstitial, no network", true, true, false, false, true},
      {"nothing loaded", false, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppHarness app(Options({{"ads_fill", c.interstitial ? "true" : "false"}}));
    ads_test::NoSplash();
    app.At(0, "ad next rewarded nofill");
    app.RunUntil(1.9);
    ASSERT_FALSE(ads_test::Ads().HasVideo());
    ASSERT_EQ(ads_test::Ads().InterstitialIsLoaded(), c.interstitial);
    ads_test::Manager().SetPacing(ads_test::Manager().timer(), c.opportunity);
    if (!c.network) app.At(1.95, "network none");
    app.At(2, kOpener);
    app.At(2.5, kWatch);
    EXPECT_FALSE(Offer(app).sceneObject().activeSelf());
    EXPECT_EQ(engine::Preferences::HasKey("Hungry"), c.unlocks);
    EXPECT_EQ(app.Traces("toast Connection error, try again").size(), c.unlocks ? 0u : 1u);
    app.RunUntil(3.6);
    EXPECT_EQ(app.Traces("sound play Hungry ").size(), c.unlocks ? 1u : 0u);
    EXPECT_EQ(app.InterstitialShows().size(), c.ad_shows ? 1u : 0u);
    EXPECT_EQ(app.Traces("ads show interstitial").size(), c.ad_shows ? 1u : 0u);
  }
}

// The offer is not made once nothing is left to unlock: its opener goes
// when the last sound is unlocked, and a later run starts without it.
TEST(RewardOfferTest, TheOfferGoesWhenEverySoundIsUnlocked) {
  ct_test::ScratchDir dir;
  {
    AppHarness app(Options({{"ads_reward_seconds", "3"}}, dir.path()));
    ads_test::NoSplash();
    for (const char* sound : kSounds)
      if (std::string(sound) != "Lonely") engine::Preferences::SetString(sound, "1");
    app.RunUntil(1.9);
    engine::SceneObject* opener = app.Find("Canvas/MainScreen/Translator/TranslatorPanel/RewardOfferButton");
    app.At(2, "call APPManager.UpdateButtons");
    EXPECT_TRUE(opener->activeSelf());  // Lonely is still locked
    app.At(2.1, kOpener);
    app.At(2.5, kWatch);
    EXPECT_EQ(ads_test::Ads().item, "Lonely");
    app.RunUntil(2.5 + 3.3);
    EXPECT_TRUE(engine::Preferences::HasKey("Lonely"));
    EXPECT_FALSE(opener->activeSelf());
    EXPECT_EQ(app::APPManager::instance->FirstLockedSound(), "");
  }
  AppHarness again(Options({}, dir.path()));
  again.RunUntil(0.5);
  EXPECT_FALSE(again.Find("Canvas/MainScreen/Translator/TranslatorPanel/RewardOfferButton")->activeSelf());
}

}  // namespace
