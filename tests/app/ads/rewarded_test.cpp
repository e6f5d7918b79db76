// Rewarded ads and the unlocks they pay for, and the soundboard's other ad
// paths, through the whole app.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads_support.h"
#include "app/translator/app_manager.h"
#include "engine/storage/preferences.h"
#include "engine/storage/test_files.h"

namespace {

using ads_test::Ads;
using ads_test::kFrame;
using ads_test::Manager;
using ads_test::Options;
using ads_test::TraceTimes;
using engine::Channel;
using engine::Preferences;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::IsEmpty;
using testing_app::AppHarness;

constexpr const char* kButtons = "Canvas/MainScreen/Translator/SoundboardPanel/Buttons/";
// The tests count requests by this text, so its number and times show when the app asked for
// another rewarded ad: at 1.2 s on its own, then a frame after a paid event or a close.
constexpr const char* kRequest = "ads request rewarded test-rewarded-linux";

// Needs a running AppHarness: the instance is dereferenced without a check.
app::APPManager& Translator() { return *app::APPManager::instance; }

// The soundboard tab, whose tiles take taps only while it shows. The tests
// run without the splash (ads_test::NoSplash), so the app takes taps at once.
void OpenSoundboard(AppHarness& app) { app.At(0.2, "tap Canvas/MainScreen/Translator/TabBar/TabSoundboard"); }

// A three-second countdown; the rewarded ad is loaded at 1.7 s.
ads_test::Settings Quick(ads_test::Settings more = {}) {
  more.emplace_back("ads_reward_seconds", "3");
  return more;
}

struct UnlockCase {
  const char* name;
  const char* action;    // what the user does at 2 s
  const char* unlocked;  // the preference key the reward writes
  // Matched as a prefix by Traces. The trailing space in "sound play Hungry " keeps out a longer
  // name that starts the same.
  const char* played;    // the trace of what plays then
};

class RewardUnlocks : public ::testing::TestWithParam<UnlockCase> {};

// With the ad shown at 2 s and a three-second countdown, the reward comes at 5 s. The unlock waits
// one more frame and then 0.1 s, so the preference is written at about 5.103 s.
TEST_P(RewardUnlocks, TheEarnedRewardUnlocksTheItemATenthOfASecondLater) {
  const UnlockCase& c = GetParam();
  // Shared by both runs, so it has to outlive them. The inner block ends the first app before the
  // second one opens the same folder.
  ct_test::ScratchDir dir;
  {
    AppHarness app(Options(Quick(), dir.path()));
    ads_test::NoSplash();
    OpenSoundboard(app);
    app.RunUntil(1.9);
    ASSERT_TRUE(Ads().HasVideo());
    app.At(2, c.action);
    EXPECT_THAT(TraceTimes(app, "ads show rewarded test-rewarded-linux"), ElementsAre(DoubleNear(2, 1e-6)));
    EXPECT_EQ(Ads().item, c.unlocked);
    // The paid event asks for the next ad at once, destroying the ad on
    // screen; its countdown and reward still come.
    app.RunUntil(2 + kFrame);
    EXPECT_THAT(TraceTimes(app, kRequest), ElementsAre(DoubleNear(1.2, 1e-6), DoubleNear(2 + kFrame, 1e-6)));
    EXPECT_EQ(app.Traces("ads destroy rewarded").size(), 1u);
    // Half a frame before the expected write, and then half a frame after it: the pair pins the
    // unlock to a single frame without resting on how a time that falls right on a frame is
    // rounded.
    app.RunUntil(5 + kFrame + 0.1 - kFrame / 2);
    EXPECT_FALSE(Preferences::HasKey(c.unlocked));
    app.RunUntil(5 + kFrame + 0.1 + kFrame / 2);
    EXPECT_THAT(TraceTimes(app, "ads reward rewarded test-rewarded-linux unlock 1"), ElementsAre(DoubleNear(5, 1e-6)));
    EXPECT_THAT(TraceTimes(app, std::string("pref set ") + c.unlocked + " \"1\""),
                ElementsAre(DoubleNear(5.1 + kFrame, 1e-6)));
    app.RunUntil(5.5);  // a sound starts with the next frame's audio
    EXPECT_EQ(app.Traces(c.played).size(), 1u) << c.played;
    app.At(6, "tap TestAd/Close");
    app.RunUntil(6 + kFrame);
    // The three are the request at 1.2 s, the one after the paid event at 2 s, and the one after
    // the close at 6 s.
    EXPECT_EQ(app.Traces(kRequest).size(), 3u);  // again on the close
  }
  // The unlock outlives the run.
  AppHarness again(Options({{"ads_fill", "false"}}, dir.path()));
  // This run gets no ads at all, so the key can only come from what the first run left in the
  // folder.
  again.RunUntil(0.5);
  EXPECT_TRUE(Preferences::HasKey(c.unlocked));
}

// The track and the capitalised name are reached by direct calls instead of a tap on a tile. The
// last case has no sound to look for, so its "played" text is the preference write itself. The
// names become test name suffixes, which must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Items, RewardUnlocks,
    ::testing::Values(UnlockCase{"Sound", "tap Canvas/MainScreen/Translator/SoundboardPanel/Buttons/Hungry", "Hungry",
                                 "sound play Hungry "},
                      UnlockCase{"Track", "call APPManager.PlayMusic 2", "music2", "sound play music2 "},
                      // Only the lower-case word makes a track: this is a sound's name.
                      UnlockCase{"CapitalisedMusicIsASound", "call BellwickManager.ShowRewardVideo Music2", "Music2",
                                 "pref set Music2"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The second tap is made in the same app, once the ad is closed. It must play the sound by the
// plain path, with no further ad.
TEST(RewardedTest, TheUnlockedSoundsMarkerHidesAndAnotherRunFindsItUnlocked) {
  AppHarness app(Options(Quick()));
  ads_test::NoSplash();
  OpenSoundboard(app);
  app.At(2, std::string("tap ") + kButtons + "Hungry");
  app.RunUntil(5.5);
  EXPECT_FALSE(Translator().Buttons->Find("Hungry")->GetChild(1)->activeSelf());
  // Taken before the second tap, so that the check below counts that tap's play alone and not the
  // one that came with the reward.
  const auto played = app.Traces("sound play Hungry ").size();
  app.At(7, "tap TestAd/Close");
  app.At(8, std::string("tap ") + kButtons + "Hungry");  // unlocked: plays, no ad
  app.RunUntil(8.1);
  EXPECT_EQ(app.Traces("sound play Hungry ").size(), played + 1);
  EXPECT_EQ(app.Traces("ads show rewarded").size(), 1u);
}

TEST(RewardedTest, ClosingBeforeTheRewardUnlocksNothingAndRequestsAnewAd) {
  AppHarness app(Options(Quick()));
  ads_test::NoSplash();
  OpenSoundboard(app);
  app.At(2, std::string("tap ") + kButtons + "Hungry");
  app.At(3.5, "tap TestAd/Close");
  // Well past 5.1 s, when the reward of an ad left open would have been paid out, so a late unlock
  // would be seen here.
  app.RunUntil(8);
  EXPECT_EQ(app.Traces("ads close rewarded test-rewarded-linux (no reward)").size(), 1u);
  EXPECT_THAT(app.Traces("ads reward"), IsEmpty());
  EXPECT_FALSE(Preferences::HasKey("Hungry"));
  EXPECT_THAT(TraceTimes(app, kRequest),
              ElementsAre(DoubleNear(1.2, 1e-6), DoubleNear(2 + kFrame, 1e-6), DoubleNear(3.5 + kFrame, 1e-6)));
  // The ad asked for after the close has had time to load: the first one took from 1.2 s to 1.7 s.
  EXPECT_TRUE(Ads().HasVideo());
}

TEST(RewardedTest, HasVideoIsFalseWhileLoadingAndAfterAFailedLoad) {
  AppHarness app(Options());
  ads_test::NoSplash();
  app.At(0, "ad next rewarded nofill \"No fill.\"");
  // Between the request at 1.2 s and its answer, which comes before 2 s.
  app.RunUntil(1.5);
  EXPECT_EQ(app.Traces(kRequest).size(), 1u);
  EXPECT_FALSE(Ads().HasVideo());  // loading
  app.RunUntil(2);
  EXPECT_TRUE(app.log().Contains(Channel::Error, "Rewarded ad failed to load an ad with error: No fill."));
  EXPECT_FALSE(Ads().HasVideo());
  app.RunUntil(30);
  EXPECT_EQ(app.Traces(kRequest).size(), 1u);  // never retried in this run
}

TEST(RewardedTest, AskingWithNothingToShowStillRestartsThePacing) {
  AppHarness app(Options({{"ads_fill", "false"}}));
  ads_test::NoSplash();
  app.RunUntil(3.4);
  // Both values start away from what a restart leaves, so the change from 4 to 0 and from open to
  // closed can be seen.
  Manager().SetPacing(4, true);
  app.At(3.5, "call AdmobManager.ShowRewardBasedVideo Purr");
  EXPECT_EQ(Manager().timer(), 0);
  EXPECT_FALSE(Manager().interOK());
  EXPECT_EQ(Ads().item, "Purr");
  EXPECT_THAT(app.Traces("ads show"), IsEmpty());
  // A direct call ends silently here. The toast belongs to the path of a tap on a locked sound.
  EXPECT_THAT(app.Traces("toast"), IsEmpty());
}

TEST(RewardedTest, AFailureToOpenIsLoggedAndGivesNoRewardAndNoNewRequest) {
  AppHarness app(Options(Quick()));
  ads_test::NoSplash();
  OpenSoundboard(app);
  app.At(1, "ad next rewarded fail-open \"Ad not ready to show.\"");
  app.At(2, std::string("tap ") + kButtons + "Hungry");
  app.RunUntil(8);
  EXPECT_TRUE(
      app.log().Contains(Channel::Error, "Rewarded ad failed to open full screen content with error : Ad not ready to show."));
  EXPECT_FALSE(Preferences::HasKey("Hungry"));
  // Just the request at 1.2 s: an ad that never opened brings neither the paid event nor the close
  // that would ask for another.
  EXPECT_EQ(app.Traces(kRequest).size(), 1u);
}

// --- the soundboard's interstitial paths ---------------------------------------

TEST(SoundboardAdsTest, WithoutARewardedAdALoadedInterstitialUnlocksTheSoundAtOnceWhetherOrNotItShows) {
  // The sound is unlocked and played in both rounds; the pacing decides only whether the
  // interstitial is shown as well.
  for (const bool opportunity : {true, false}) {
    AppHarness app(Options());
    ads_test::NoSplash();
    app.At(0, "ad next rewarded nofill");
    OpenSoundboard(app);
    app.RunUntil(1.9);
    ASSERT_TRUE(Ads().InterstitialIsLoaded());
    // Hands the timer its own value back, so that only the opportunity changes.
    Manager().SetPacing(Manager().timer(), opportunity);
    app.At(2, std::string("tap ") + kButtons + "Hungry");
    // In the frame of the tap itself, unlike a reward's unlock, which waits a tenth of a second.
    EXPECT_THAT(TraceTimes(app, "pref set Hungry \"1\""), ElementsAre(DoubleNear(2, 1e-6))) << opportunity;
    app.RunUntil(2.1);
    EXPECT_EQ(app.Traces("sound play Hungry ").size(), 1u) << opportunity;
    // The interstitial comes some time after the tap, behind its overlay, so it is counted later
    // than the sound.
    app.RunUntil(3.5);
    EXPECT_EQ(app.Traces("ads show interstitial").size(), opportunity ? 1u : 0u) << opportunity;
  }
}

// In this state of the ads a sound would be unlocked at once. A track is not: its key stays unset
// and it remains the pending track after the interstitial.
TEST(SoundboardAdsTest, ALockedTrackGetsAtMostAnInterstitialAndStaysLocked) {
  AppHarness app(Options());
  ads_test::NoSplash();
  app.At(0, "ad next rewarded nofill");
  app.At(2, "call APPManager.PlayMusic 1");
  app.RunUntil(3.5);
  EXPECT_EQ(app.Traces("ads show interstitial").size(), 1u);
  EXPECT_FALSE(Preferences::HasKey("music1"));
  EXPECT_EQ(Translator().pending_track(), 1);
  EXPECT_THAT(app.Traces("toast"), IsEmpty());
}

}  // namespace
