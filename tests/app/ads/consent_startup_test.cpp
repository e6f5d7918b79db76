// The consent flow and the start of the ads SDK, through the whole app.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ads_support.h"
#include "engine/storage/files.h"
#include "engine/storage/preferences.h"
#include "engine/storage/preference_store.h"
#include "engine/ui/widgets.h"
#include "sdk/consent/consent_form.h"
#include "sdk/consent/consent_information.h"
#include "engine/storage/test_files.h"

namespace {

using ads_test::AppLines;
using ads_test::Options;
using ads_test::TraceTimes;
using engine::Channel;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::IsEmpty;
using testing_app::AppHarness;

constexpr const char* kOpen = "ads request app-open test-app-open-linux";
constexpr const char* kRewarded = "ads request rewarded test-rewarded-linux";
constexpr const char* kBanner = "ads banner create test-banner-linux";

TEST(ConsentStartupTest, WithoutConsentToAskTheThreeRequestsFollowAtZeroOneAndThreeSeconds) {
  // Each consent answer takes 0.25 s: the update, then the
  // load-and-show-if-required, which completes at 0.5 s.
  AppHarness app(Options({{"consent_latency", "0.25"}}));
  app.RunUntil(5);
  EXPECT_THAT(ads_test::Times(app, Channel::Info, "Initializing Admob..."), ElementsAre(DoubleNear(0.5, 1e-6)));
  EXPECT_THAT(TraceTimes(app, kOpen), ElementsAre(DoubleNear(0.5, 1e-6)));
  EXPECT_THAT(TraceTimes(app, kRewarded), ElementsAre(DoubleNear(1.5, 1e-6)));
  EXPECT_THAT(TraceTimes(app, kBanner), ElementsAre(DoubleNear(3.5, 1e-6)));
  EXPECT_TRUE(app.log().Contains(Channel::Info, "Admob Initialized"));
  // The SDK raises events on the main thread before the first request.
  const auto setting = TraceTimes(app, "ads setting main-thread-events on");
  ASSERT_EQ(setting.size(), 1u);
  EXPECT_LE(setting[0], 0.5);
  EXPECT_THAT(app.Traces("consent form show"), IsEmpty());
  // The debug settings name the simulator and the test device.
  EXPECT_EQ(app.Traces("consent update"),
            std::vector<std::string>{"consent update under-age no debug-geography eea test-devices 2"});
  EXPECT_EQ(app::AdmobManager::Instance->TEST_DEVICE_IDS.size(), 2u);
  EXPECT_EQ(app::AdmobManager::Instance->TEST_DEVICE_IDS[0], "SIMULATOR");
  EXPECT_EQ(app::AdmobManager::Instance->TEST_DEVICE_IDS[1].size(), 35u);
}

struct StopCase {
  const char* name;
  ads_test::Settings settings;
  std::vector<std::string> script;  // scenario actions, "SECONDS ACTION"
  std::vector<std::string> lines;   // the app's whole log
};

class StartupStops : public ::testing::TestWithParam<StopCase> {};

// Each way the start-up ends before the ads SDK starts: the log says
// exactly this (no other error), and none of the three requests is made in
// the run.
TEST_P(StartupStops, NoAdIsRequestedAndTheLogSaysOnlyThis) {
  const StopCase& c = GetParam();
  ads_test::Settings settings = c.settings;
  settings.emplace_back("ads_fill", "false");  // no house fallback noise from the pacing
  AppHarness app(Options(settings));
  app::BellwickManager::Instance->SPLASH_BUILD = false;
  for (const std::string& line : c.script) {
    const auto space = line.find(' ');
    app.At(std::stod(line.substr(0, space)), line.substr(space + 1));
  }
  app.RunUntil(12);
  EXPECT_THAT(app.Traces(kOpen), IsEmpty());
  EXPECT_THAT(app.Traces(kRewarded), IsEmpty());
  EXPECT_THAT(app.Traces(kBanner), IsEmpty());
  EXPECT_THAT(app.Traces("ads initialize"), IsEmpty());
  // The advertising subsystem's lines: every error, the ads SDK's start and
  // the app-open ad's warnings (the other subsystems' lines, the counters'
  // and the catalogue's on a machine without their servers, are theirs).
  std::vector<std::string> lines;
  for (const std::string& l : AppLines(app))
    if (l.find("interstitial ad failed to load") == std::string::npos &&
        (l.starts_with("error ") || l.find("Admob") != std::string::npos || l.find("App open") != std::string::npos))
      lines.push_back(l);
  EXPECT_EQ(lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupStops,
    ::testing::Values(
        StopCase{"InfoUpdateError", {{"consent_error", "Consent information is unavailable."}}, {},
                 {"error Consent information is unavailable."}},
        StopCase{"InfoUpdateErrorFromAScript", {}, {"0 consent fail update \"Request timed out.\""},
                 {"error Request timed out."}},
        StopCase{"UserDeclines", {{"consent_required", "true"}}, {"1 consent decline"}, {}},
        StopCase{"FormFailsToLoad", {{"consent_required", "true"}, {"consent_form_error", "Form unavailable."}}, {},
                 // the form for later fails too, with its own line
                 {"error Form unavailable.", "error Form unavailable."}},
        StopCase{"FormFailsToShow", {{"consent_required", "true"}}, {"0 consent fail show \"Cannot present.\""},
                 {"error Cannot present."}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ConsentStartupTest, AnAcceptedConsentIsKeptSoTheNextStartShowsNoForm) {
  ct_test::ScratchDir dir;
  {
    AppHarness app(Options({{"consent_required", "true"}}, dir.path()));
    app.RunUntil(0.5);
    ASSERT_TRUE(sdk::consent::ConsentForm::IsFormOnScreen());
    EXPECT_NE(app.world().FindPath("ConsentForm"), nullptr);
    app.At(1, "tap ConsentForm/Card/Accept");
    app.RunUntil(1.5);
    EXPECT_FALSE(sdk::consent::ConsentForm::IsFormOnScreen());
    EXPECT_TRUE(app.log().Contains(Channel::Info, "Initializing Admob..."));
    EXPECT_THAT(app.Traces("consent form show").size(), 1u);
    // The answer lives in the consent SDK's own store, not in the app's
    // preferences.
    for (const auto& [key, value] : engine::Preferences::Installed()->Dump())
      EXPECT_EQ(key.find("consent"), std::string::npos) << key;
  }
  AppHarness again(Options({{"consent_required", "true"}}, dir.path()));
  again.RunUntil(6);
  EXPECT_THAT(again.Traces("consent form show"), IsEmpty());
  EXPECT_EQ(again.Traces("consent status"), std::vector<std::string>{"consent status obtained"});
  EXPECT_TRUE(again.log().Contains(Channel::Info, "Initializing Admob..."));
}

// The form speaks the app's display language, as every screen does, and
// promises nothing the app does not do.
TEST(ConsentStartupTest, TheFormSpeaksTheDisplayLanguage) {
  struct Case {
    const char* language;
    const char* title;
    const char* accept;
    const char* decline;
    const char* kept;  // in the body: the answer is kept
  } cases[] = {
      {"English", "Your privacy choices", "Consent", "Do not consent", "Your choice is kept on this device."},
      {"Portuguese", "Suas escolhas de privacidade", "Consentir", "Não consentir", "Sua escolha fica guardada"},
      {"Spanish", "Tus opciones de privacidad", "Consentir", "No consentir", "Tu elección se guarda"},
  };
  const auto text = [](AppHarness& app, const std::string& path) {
    engine::SceneObject* o = app.world().FindPath(path);
    EXPECT_NE(o, nullptr) << path;
    auto* label = o ? o->GetComponentInChildren<engine::Text>(true) : nullptr;
    return label ? label->text() : std::string();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    AppHarness app(Options({{"consent_required", "true"}, {"language", c.language}}));
    app.RunUntil(0.5);
    ASSERT_TRUE(sdk::consent::ConsentForm::IsFormOnScreen());
    EXPECT_EQ(text(app, "ConsentForm/Card/Title"), c.title);
    EXPECT_EQ(text(app, "ConsentForm/Card/Accept"), c.accept);
    EXPECT_EQ(text(app, "ConsentForm/Card/Decline"), c.decline);
    const std::string body = text(app, "ConsentForm/Card/Text");
    EXPECT_NE(body.find(c.kept), std::string::npos) << body;
    EXPECT_EQ(body.find("later"), std::string::npos) << body;  // nothing in the app changes the answer
  }
}

TEST(ConsentStartupTest, AnUnreadableAnswerFileCountsAsNoAnswer) {
  ct_test::ScratchDir dir;
  ASSERT_TRUE(engine::WriteFileAtomic(dir.path() + "/consent.json", "{\"answer\": [1, 2"));
  AppHarness app(Options({{"consent_required", "true"}}, dir.path()));
  app.RunUntil(0.5);
  EXPECT_TRUE(sdk::consent::ConsentForm::IsFormOnScreen());
  EXPECT_TRUE(app.log().Contains(Channel::Warning, "consent: ignoring the unreadable answer file " + dir.path() +
                                                       "/consent.json"));
}

TEST(ConsentStartupTest, ShowConsentFormOnlyActsWhileConsentIsRequiredAndAFormIsHeld) {
  // Not required: nothing is shown and no form is loaded.
  {
    AppHarness app(Options());
    app.RunUntil(6);  // the splash asked at 5 s
    EXPECT_THAT(app.Traces("consent form"), IsEmpty());
  }
  // Required, the first form failed to show: the splash shows the held
  // form; once it is answered a fresh one is loaded and replaces it.
  AppHarness app(Options({{"consent_required", "true"}}));
  app.At(0, "consent fail show \"Cannot present.\"");
  app.RunUntil(4.9);
  auto first = app::AdmobManager::Instance->_consentForm;
  ASSERT_NE(first, nullptr);
  app.RunUntil(5);
  EXPECT_TRUE(sdk::consent::ConsentForm::IsFormOnScreen());
  app.At(6, "consent accept");
  app.RunUntil(7);
  ASSERT_NE(app::AdmobManager::Instance->_consentForm, nullptr);
  EXPECT_NE(app::AdmobManager::Instance->_consentForm, first);
  // Loads: the start's own form, the form held for later, the fresh one.
  EXPECT_EQ(app.TimesOf(Channel::Trace, "consent form load").size(), 3u);
}

TEST(ConsentStartupTest, ASecondAdsCoordinatorDestroysItsOwnObject) {
  AppHarness app(Options());
  app.RunUntil(0.1);
  app::AdmobManager* first = app::AdmobManager::Instance.Get();
  engine::SceneObject* extra = app.world().CreateObject("ExtraAds");
  extra->AddComponent<app::AdmobManager>();
  engine::Ref<engine::SceneObject> ref(extra);
  app.RunUntil(0.2);
  EXPECT_FALSE(ref);
  EXPECT_EQ(app::AdmobManager::Instance.Get(), first);
  // Its app-state subscription went with it: one foreground, one attempt.
  app.At(1, "pause");
  app.At(1.5, "resume");
  app.RunUntil(2);
  EXPECT_EQ(app.log().Count(Channel::Warning, "App open ad not loaded") +
                static_cast<int>(app.Traces("ads show app-open").size()),
            2);  // the resume trigger and the one notification handler
}

}  // namespace

namespace {

TEST(SdkScriptTest, ScriptedAnswersWithNothingToAnswerAreFailingEvents) {
  AppHarness app(Options({{"ads_network", "http"}, {"network", "none"}}));
  app.At(1, "consent accept");
  app.At(1, "ad next banner fill");
  EXPECT_TRUE(app.log().Contains(Channel::Error, "scenario line 1: consent: no consent form is on screen"));
  EXPECT_TRUE(app.log().Contains(Channel::Error,
                                 "scenario line 1: ad: ad outcomes are scripted only on the scripted network"));
}

}  // namespace
