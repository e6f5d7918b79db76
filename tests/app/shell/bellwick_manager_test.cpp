/*
 * Drives the coordinator of a headless app through its states, panels, interstitial pacing, banner
 * and ribbon, and checks what it leaves in the scene, the log and the traces. Each test builds its
 * own harness, moves scenario time forward with RunUntil or At, and then reads or calls the
 * coordinator through Manager(). At carries out one scenario command at a given second, while
 * direct calls on Manager() act at the time already reached. The harness has to come first,
 * because the coordinator is reached through a static instance that belongs to the running app.
 */
#include <gtest/gtest.h>

#include "app/ads/admob_manager.h"
#include "app/shell/bellwick_manager.h"
#include "app/app_harness.h"
#include "engine/platform/application.h"
#include "engine/tween/tween.h"
#include "engine/ui/widgets.h"

namespace {

using app::BellwickManager;
using engine::Channel;
using testing_app::AppHarness;

// Looked up afresh at each call, so a test that builds several harnesses in a loop reaches the
// coordinator of the current one. Call it only once a harness has run its first frame.
BellwickManager& Manager() { return *BellwickManager::Instance; }
// The state as the app prints it.
std::string StateName() { return std::string(engine::NameOf(Manager().State)); }
// The index of the name is cast to the enumerator, so kAppStateNames must keep the order of
// AppState. An unknown name fails the test without stopping it, and None lets the caller go on.
app::AppState StateNamed(std::string_view name) {
  for (std::size_t i = 0; i < app::kAppStateNames.size(); ++i)
    if (app::kAppStateNames[i] == name) return static_cast<app::AppState>(i);
  ADD_FAILURE() << "no state " << name;
  return app::AppState::None;
}

// One row of the Back table; next equals state where Back leaves the state alone.
struct BackCase {
  const char* state;
  const char* next;
  const char* hidden;  // the panel the Back key hides, or nullptr
};

class BackKeyTable : public ::testing::TestWithParam<BackCase> {};

// Shows all three panels before the key, so the one that Back hides stands out from the two it
// must leave. For RATEUS the state becomes SETTINGS, RateUsPanel goes, and the other two stay up.
TEST_P(BackKeyTable, BackLogsTheStateAndActsOnIt) {
  const BackCase c = GetParam();
  AppHarness app;
  app.RunUntil(0.1);
  engine::SceneObject* settings = Manager().SettingsMenu.Get();
  engine::SceneObject* rate = Manager().RateUsPanel.Get();
  engine::SceneObject* pet = Manager().PetWarning.Get();
  for (engine::SceneObject* panel : {settings, rate, pet}) panel->SetActive(true);
  // Set after the panels are shown, so that the state under test is the last thing to change
  // before the key.
  Manager().SetAppStates(StateNamed(c.state));
  app.At(1, "back");
  // The warning carries the state from before the key acted: c.state, not c.next.
  EXPECT_TRUE(app.log().Contains(Channel::Warning, std::string("CURRENT STATE: ") + c.state));
  EXPECT_EQ(StateName(), c.next);
  // A row without a panel gets a string that equals none of the three names, so all three are
  // expected to stay.
  const std::string hidden = c.hidden ? c.hidden : "";
  EXPECT_EQ(settings->activeSelf(), hidden != "SettingsMenu");
  EXPECT_EQ(rate->activeSelf(), hidden != "RateUsPanel");
  EXPECT_EQ(pet->activeSelf(), hidden != "PetWarning");
  EXPECT_FALSE(engine::Application::QuitRequested());  // Back never quits
}

// RATEUS is the one row that steps back to SETTINGS instead of GAME, and RIBBON_OPEN the one that
// changes state without hiding a panel.
INSTANTIATE_TEST_SUITE_P(
    States, BackKeyTable,
    ::testing::Values(BackCase{"PETWARNING", "GAME", "PetWarning"}, BackCase{"SETTINGS", "GAME", "SettingsMenu"},
                      BackCase{"RATEUS", "SETTINGS", "RateUsPanel"}, BackCase{"RIBBON_OPEN", "GAME", nullptr},
                      BackCase{"GAME", "GAME", nullptr}, BackCase{"GALLERY", "GALLERY", nullptr},
                      BackCase{"MENU", "MENU", nullptr}, BackCase{"SPLASH", "SPLASH", nullptr}));

// The states are a closed set: a scenario that names another is refused
// with the names it may use, and the state stays.
TEST(BellwickManagerTest, AStateThatIsNotTheAppsIsRefusedAndTheStateStays) {
  AppHarness app(testing_app::AfterSplash());
  app.At(0.5, "call BellwickManager.SetAppStates SETTINGS");
  ASSERT_EQ(StateName(), "SETTINGS");
  // RIBBON is the beginning of RIBBON_OPEN, so a match on part of a name would let it through.
  app.At(1, "call BellwickManager.SetAppStates RIBBON");
  EXPECT_TRUE(app.log().Contains(Channel::Error,
                                 "scenario line 1: BellwickManager.SetAppStates: argument 1 is not one of SPLASH, MENU, GAME, SETTINGS, "
                                 "PETWARNING, RATEUS, GALLERY, RIBBON_OPEN: \"RIBBON\""));
  EXPECT_EQ(StateName(), "SETTINGS");
}

TEST(BellwickManagerTest, BackFromRatingReturnsToSettingsThenToTheGameWithTheBanner) {
  AppHarness app(testing_app::AfterSplash());
  app.At(0.5, "tap Canvas/MainScreen/SettingsButton");
  app.At(1, "tap Canvas/SettingsMenu/Panel/Scroll/Content/RateButton");
  ASSERT_EQ(StateName(), "RATEUS");
  // Back undoes one level at a time: the first press closes only the rating panel, and it takes a
  // second to leave the settings.
  app.At(2, "back");
  EXPECT_EQ(StateName(), "SETTINGS");
  EXPECT_FALSE(Manager().RateUsPanel->activeSelf());
  EXPECT_TRUE(Manager().SettingsMenu->activeSelf());
  app.At(3, "back");
  EXPECT_EQ(StateName(), "GAME");
  EXPECT_FALSE(Manager().SettingsMenu->activeSelf());
  EXPECT_TRUE(Manager().BannerBG->activeSelf());  // reachable network in headless runs
}

TEST(BellwickManagerTest, StartShowsTheOverlayEntersSplashAndAsksFor300Fps) {
  AppHarness app;
  // Running to 0 plays the start alone, before the splash can move on to another state.
  app.RunUntil(0);
  EXPECT_EQ(StateName(), "SPLASH");
  EXPECT_TRUE(Manager().LoadingCanvas->activeSelf());
  EXPECT_EQ(engine::Application::TargetFrameRate(), 300);
  EXPECT_EQ(Manager().ads.Get(), app::AdmobManager::Instance.Get());
}

// The coordinator's own paths: no interstitial ever loads.
testing_app::HarnessOptions NoFill() {
  testing_app::HarnessOptions o;
  o.settings = {{"ads_fill", "false"}};
  return o;
}

TEST(BellwickManagerTest, PacingOpensAnOpportunityEverySixSecondsAndRequestsAtFive) {
  AppHarness app(NoFill());
  app.RunUntil(0);
  EXPECT_TRUE(app.Traces("ads request interstitial").empty());  // not before the consent SDK allows it
  app.RunUntil(0.1);
  EXPECT_EQ(app.Traces("ads request interstitial").size(), 1u);  // in the frame it does
  // Puts the counter at 0 and closes the opportunity at 0.1 s; the ticks still fall on whole
  // seconds, so the sample at 1 s reads 1.
  Manager().ResetPacing();
  std::vector<int> timers;
  std::vector<bool> opened;
  // Ticks 1 to 5 count up; the sixth wraps the counter to 0 and opens the opportunity, which stays
  // open to 12 s because nothing here calls for an interstitial.
  for (int s = 1; s <= 12; ++s) {
    app.RunUntil(s);
    timers.push_back(Manager().timer());
    opened.push_back(Manager().interOK());
  }
  EXPECT_EQ(timers, (std::vector<int>{1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0}));
  EXPECT_EQ(opened, (std::vector<bool>{false, false, false, false, false, true, true, true, true, true, true, true}));
  // Requests: once the consent information says ads may be requested
  // (0.1 s), then at every counter value 5 (no interstitial loads on a
  // network without fill).
  const auto requests = app.TimesOf(Channel::Trace, "ads request interstitial test-interstitial-linux keywords cats");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NEAR(requests[0], 0.1, 1e-9);
  EXPECT_EQ(std::vector<double>(requests.begin() + 1, requests.end()), (std::vector<double>{5, 11}));
}

// The opportunity is open from the start, so the call at 0.5 s uses it and the one at 1.5 s does
// nothing. Nothing loads without fill, yet the count rises: InterstitialShows counts attempts.
TEST(BellwickManagerTest, OnlyTheFirstCallInAPacingPeriodCanShowAnInterstitial) {
  AppHarness app(NoFill());
  app.At(0.5, "call BellwickManager.CallInterstitial");
  app.At(1.5, "call BellwickManager.CallInterstitial");
  EXPECT_EQ(app.InterstitialShows().size(), 1u);
  EXPECT_FALSE(Manager().interOK());
  app.At(6.5, "call BellwickManager.CallInterstitial");  // the counter wrapped at 6 s
  EXPECT_EQ(app.InterstitialShows().size(), 2u);
}

// The opportunity is spent even though nothing is shown, but the counter keeps its pace: it still
// wraps at 6 s, not 6 s after the call.
TEST(BellwickManagerTest, CallingOfflineShowsNothingButUsesTheOpportunity) {
  AppHarness app;
  app.At(0.5, "network none");
  app.At(0.6, "call BellwickManager.CallInterstitial");
  EXPECT_EQ(app.InterstitialShows().size(), 0u);
  EXPECT_FALSE(Manager().interOK());
  app.RunUntil(5.9);
  EXPECT_FALSE(Manager().interOK());
  app.RunUntil(6);
  EXPECT_TRUE(Manager().interOK());
  EXPECT_EQ(Manager().timer(), 0);
}

// A reset clears the counter but does not move the ticks. After one at 2.5 s they fall at 3, 4, 5,
// 6, 7 and 8 s, so the wait is 5.5 s; it nears 6 s just after a tick and 5 s just before one.
TEST(BellwickManagerTest, AResetFromOutsideHoldsTheNextOpportunityFiveToSixSeconds) {
  AppHarness app;
  app.RunUntil(2.5);
  Manager().ShowRewardVideo("Hungry");  // resets like an opened interstitial
  EXPECT_EQ(Manager().timer(), 0);
  EXPECT_FALSE(Manager().interOK());
  app.RunUntil(7.9);
  EXPECT_FALSE(Manager().interOK());
  app.RunUntil(8.0);  // the sixth tick after the reset
  EXPECT_TRUE(Manager().interOK());
}

// Unlike an offline call, a call at frequency 0 returns without using the opportunity, so interOK
// stays true.
TEST(BellwickManagerTest, AFrequencyOfZeroSwitchesOpportunitiesOff) {
  AppHarness app;
  app.RunUntil(0.1);
  Manager().set_interstitial_frequency(0);
  Manager().CallInterstitial();
  EXPECT_EQ(app.InterstitialShows().size(), 0u);
  EXPECT_TRUE(Manager().interOK());
}

TEST(BellwickManagerTest, CheckInternetFollowsTheNetworkAndToastsOnlyWhenAsked) {
  struct Case {
    const char* network;
    bool reachable;
  } cases[] = {{"lan", true}, {"carrier", true}, {"none", false}};
  for (const Case& c : cases) {
    AppHarness app;
    app.At(0.1, std::string("network ") + c.network);
    // The silent check runs first and the toasts are counted after both, so a count of 1 offline
    // also shows that the silent one added none.
    EXPECT_EQ(Manager().CheckInternet(false), c.reachable) << c.network;
    EXPECT_EQ(Manager().CheckInternet(true), c.reachable) << c.network;
    EXPECT_EQ(app.Traces("toast NO INTERNET AVAILABLE").size(), c.reachable ? 0u : 1u) << c.network;
  }
}

TEST(BellwickManagerTest, TheBannerNeedsTheNetwork) {
  AppHarness app;
  app.At(0.1, "network none");
  Manager().ShowBanner();
  EXPECT_FALSE(Manager().BannerBG->activeSelf());
  app.At(0.2, "network carrier");
  Manager().ShowBanner();
  EXPECT_TRUE(Manager().BannerBG->activeSelf());
  Manager().HideBanner();
  EXPECT_FALSE(Manager().BannerBG->activeSelf());
}

TEST(BellwickManagerTest, TheRibbonOpensClosesAndTheBackKeyClosesItAgain) {
  AppHarness app;
  app.RunUntil(0.1);
  // The tween's direction tells which way the ribbon moves: forwards to open, backwards to close.
  auto* tween = Manager().CP_Ribbon->GetComponent<engine::Tween>();
  Manager().MoreGamesButtonSwitch();
  EXPECT_TRUE(Manager().open);
  EXPECT_EQ(StateName(), "RIBBON_OPEN");
  EXPECT_FALSE(tween->IsBackwards());

  Manager().SetAppStates(app::AppState::Settings);  // closes the ribbon
  EXPECT_FALSE(Manager().open);
  EXPECT_TRUE(tween->IsBackwards());
  EXPECT_EQ(StateName(), "SETTINGS");

  Manager().MoreGamesButtonSwitch();  // open again
  // Leaves the ribbon closed with the state still RIBBON_OPEN, the mismatch that the Back key
  // below has to cope with.
  Manager().MoreGamesButtonSwitch();  // close with the button: the state stays
  EXPECT_FALSE(Manager().open);
  EXPECT_EQ(StateName(), "RIBBON_OPEN");
  // Counted here because the ribbon has already closed twice; Back must add exactly one more.
  const auto backwards_before = app.Traces("tween backwards").size();
  app.At(1, "back");
  EXPECT_TRUE(app.log().Contains(Channel::Info, "RIBBON_OPEN"));
  EXPECT_EQ(app.Traces("tween backwards").size(), backwards_before + 1);
  EXPECT_EQ(StateName(), "GAME");
}

TEST(BellwickManagerTest, SettingsScrollToTheTopAndHideTheBanner) {
  AppHarness app;
  app.RunUntil(0.1);
  Manager().ShowBanner();
  auto* scroll = Manager().SettingsMenu->GetComponentInChildren<engine::ScrollRect>(true);
  // Moved off the top (1) first, so that the position read after OpenSettings proves a scroll.
  scroll->SetVerticalNormalizedPosition(0.2f);
  Manager().OpenSettings();
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
  EXPECT_FALSE(Manager().BannerBG->activeSelf());
  EXPECT_EQ(StateName(), "SPLASH");  // OpenSettings sets no state
}

TEST(BellwickManagerTest, RateUsPrivacyAndExitUseTheSystem) {
  AppHarness app;
  app.RunUntil(0.1);
  Manager().RateUsPanel->SetActive(true);
  Manager().RateUs();
  EXPECT_FALSE(Manager().RateUsPanel->activeSelf());
  Manager().PrivacyPolicy();
  const auto opened = app.Traces("open URL ");
  // Fatal, since both entries are indexed below; they come in call order, the rating link before
  // the privacy page.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "open URL market://details?id=" + engine::Application::PackageId());
  EXPECT_TRUE(opened[1].ends_with("/site/privacy.html"));
  Manager().ExitApp();
  EXPECT_TRUE(engine::Application::QuitRequested());
}

TEST(BellwickManagerTest, ASecondCoordinatorDestroysItsOwnObject) {
  AppHarness app;
  app.RunUntil(0.1);
  engine::SceneObject* twin = app.world().CreateObject("Twin");
  twin->AddComponent<BellwickManager>();
  app.RunUntil(0.2);
  EXPECT_EQ(app.world().FindPath("Twin"), nullptr);
  EXPECT_TRUE(BellwickManager::Instance);
  // The name proves that the first coordinator survived, not merely that some instance is set.
  EXPECT_EQ(Manager().sceneObject().name(), "BellwickManager");
}

}  // namespace
