// Consent comes first: no ad of any kind is asked for before the consent
// SDK allows it, the coordinator's first interstitial included, and nothing
// is drawn over the consent form while it is up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "ads_support.h"
#include "engine/core/world.h"
#include "sdk/consent/consent_form.h"
#include "engine/storage/test_files.h"

namespace {

using ads_test::kFrame;
using ads_test::Options;
using ads_test::TraceTimes;
using engine::Channel;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::IsEmpty;
using testing_app::AppHarness;

constexpr const char* kInterstitial = "ads request interstitial test-interstitial-linux";
constexpr const char* kOpen = "ads request app-open test-app-open-linux";
constexpr const char* kRewarded = "ads request rewarded test-rewarded-linux";
constexpr const char* kBanner = "ads request banner test-banner-linux";

struct TimelineCase {
  const char* name;
  ads_test::Settings settings;
  std::vector<std::pair<double, std::string>> script;
  bool accepted_in_an_earlier_run = false;
  // When ads may first be requested (the coordinator's interstitial then
  // goes out) and when the consent completion starts the SDK's loads; none:
  // never in this run.
  std::optional<double> allowed;
  std::optional<double> loads;
  bool form_shown = false;
};

class ConsentTimeline : public ::testing::TestWithParam<TimelineCase> {};

// Every request of the run follows the frame in which consent first allows
// ads (the coordinator's interstitial in that frame, the start-up loads at
// 0, 1 and 3 s from the consent completion, here the same frame); before
// it, and in a run where it never comes, nothing is requested and the
// launch takes its "nothing ready" way. Frame by frame, while the form is
// up, it is the topmost thing drawn and no ad or ad overlay is shown.
TEST_P(ConsentTimeline, RequestsFollowTheConsentAndNothingCoversTheForm) {
  const TimelineCase& c = GetParam();
  ct_test::ScratchDir dir;
  if (c.accepted_in_an_earlier_run) {
    AppHarness earlier(Options({{"consent_required", "true"}}, dir.path()));
    earlier.At(1, "consent accept");
    earlier.RunUntil(1.1);
  }
  AppHarness app(Options(c.settings, dir.path()));
  auto next = c.script.begin();
  bool form_seen = false;
  for (double t = 0; t <= 12 + 1e-9; t += kFrame) {
    if (next != c.script.end() && next->first <= t + 1e-9) {
      app.At(next->first, next->second);
      ++next;
    }
    app.RunUntil(t);
    if (!sdk::consent::ConsentForm::IsFormOnScreen()) continue;
    form_seen = true;
    const auto& roots = app.world().root().children();
    const engine::SceneObject* top = nullptr;
    for (const auto& child : roots)
      if (child->activeSelf() && !child->IsDestroying()) top = child.get();
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->name(), "ConsentForm") << "at " << t << " s";
    ASSERT_EQ(app.world().FindPath("TestAd"), nullptr) << "at " << t << " s";
    ASSERT_FALSE(ads_test::Ads().ADLOAD->activeSelf()) << "at " << t << " s";
  }
  EXPECT_EQ(form_seen, c.form_shown);
  if (c.allowed) {
    const double at = *c.allowed;
    EXPECT_THAT(TraceTimes(app, kInterstitial), ElementsAre(DoubleNear(at, 1e-6)));
    const double loads = *c.loads;
    EXPECT_THAT(TraceTimes(app, kOpen), ElementsAre(DoubleNear(loads, 1e-6)));
    EXPECT_THAT(TraceTimes(app, kRewarded), ElementsAre(DoubleNear(loads + 1, 1e-6)));
    EXPECT_THAT(TraceTimes(app, kBanner), ElementsAre(DoubleNear(loads + 3, 1e-6)));
  } else {
    EXPECT_THAT(app.Traces("ads request"), IsEmpty());
    EXPECT_THAT(app.Traces("ads initialize"), IsEmpty());
    // The launch: nothing ready, so the house interstitial is asked for.
    EXPECT_THAT(ads_test::Times(app, Channel::Info, "Interstitial is not ready yet"),
                ElementsAre(DoubleNear(5, 1e-6)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, ConsentTimeline,
    ::testing::Values(
        // The default first run: the information update says at 0.1 s that
        // no consent is needed; its completion starts the SDK at 0.2 s.
        TimelineCase{"NotRequired", {}, {}, false, 0.1, 0.2, false},
        // A yes kept from an earlier run allows requests from the start.
        TimelineCase{"AcceptedInAnEarlierRun", {{"consent_required", "true"}}, {}, true, 0.0, 0.2, false},
        // The form left unanswered: nothing is asked for while it is up.
        TimelineCase{"RequiredAndUnanswered", {{"consent_required", "true"}}, {}, false, std::nullopt, std::nullopt,
                     true},
        // Answered after 8 s: everything starts in the frame the answer
        // reaches the app.
        TimelineCase{"AnsweredLate", {{"consent_required", "true"}}, {{8, "consent accept"}}, false, 8 + kFrame,
                     8 + kFrame, true},
        TimelineCase{"Declined", {{"consent_required", "true"}}, {{8, "consent decline"}}, false, std::nullopt,
                     std::nullopt, true},
        TimelineCase{"InformationUpdateFailed", {{"consent_error", "Consent information is unavailable."}}, {}, false,
                     std::nullopt, std::nullopt, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Declined: every way to an ad ends in its "nothing ready" branch.
TEST(ConsentFirstTest, AfterADeclineEveryAdPathTakesItsNothingReadyWay) {
  AppHarness app(Options({{"consent_required", "true"}}));
  ads_test::NoSplash();
  app.At(1, "consent decline");
  app.RunUntil(7);  // the pacing's opportunity is open again
  app.At(7, "call APPManager.PlaySound Purr");
  EXPECT_EQ(app.Traces("toast Connection error, try again").size(), 1u);
  app.At(7.5, "call BellwickManager.CallInterstitial");
  EXPECT_TRUE(app.log().Contains(Channel::Info, "Interstitial is not ready yet"));
  app.At(8, "call AdmobManager.ShowBanner");
  EXPECT_EQ(ads_test::Ads().bannerView, nullptr);
  EXPECT_TRUE(app.log().Contains(Channel::Warning, "NO IMAGE FOR BANNER"));  // the house banner, with no catalogue
  // Asked for by name, still nothing goes out.
  app.At(9, "call AdmobManager.RequestRewardBasedVideo");
  app.At(9, "call AdmobManager.RequestInterstitial");
  app.RunUntil(10);
  EXPECT_THAT(app.Traces("ads "), IsEmpty());
}

}  // namespace
