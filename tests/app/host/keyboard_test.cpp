// The app used with the keyboard alone, on the virtual clock: Space and
// Enter hold the record button as a pointer does, Tab moves the focus over
// the topmost screen or panel in reading order, Enter and Space activate
// the focused control, typing goes to a focused field, Escape is Back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/app_harness.h"
#include "app/shell/bellwick_manager.h"
#include "engine/ui/widgets.h"

namespace {

using testing_app::AppHarness;
using testing_app::HarnessOptions;
using ::testing::ElementsAreArray;

HarnessOptions English() {
  HarnessOptions o;
  // The app's own controls: no test ad covers them.
  o.settings = {{"system_language", "English"}, {"language", "English"}, {"ads_fill", "false"}};
  return o;
}

// The loading overlay has gone by then.
constexpr double kMenu = 11;

// Every trace and log line with its time, less the lines that name the
// input itself: what the app did.
std::vector<std::string> Effects(AppHarness& app) {
  std::vector<std::string> out;
  for (const auto& l : app.log().lines()) {
    if (l.text.starts_with("input ") || l.text.starts_with("focus ")) continue;
    out.push_back(std::to_string(l.time_ns) + " " + l.text);
  }
  return out;
}

std::vector<std::string> Focus(AppHarness& app, double since = 0) { return app.Traces("focus ", since); }

std::string State() { return std::string(engine::NameOf(app::BellwickManager::Instance->State)); }

// Key edges: "Tab" down and up, 0.05 s apart, from `at` on; returns the
// time after them.
double Stroke(AppHarness& app, double at, const std::string& key) {
  app.At(at, "key " + key + " down");
  app.At(at + 0.05, "key " + key + " up");
  return at + 0.1;
}

struct HoldCase {
  const char* key;
  bool cat_to_human;
  bool repeats;  // the held key's auto-repeat arrives as further downs
};

TEST(KeyboardTest, AKeyHeldOnTheTranslatorGivesWhatAPointerHoldOfTheSameLengthGives) {
  const HoldCase cases[] = {
      {"Space", false, false},
      {"Space", true, false},
      {"Enter", false, false},
      {"Enter", true, true},
      {"Space", false, true},
  };
  constexpr double press = 12, release = press + 2.4, done = release + 8;
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.cat_to_human ? " cat to human" : " human to cat") +
                 (c.repeats ? " with repeats" : ""));
    // One app at a time: its singletons are the process's.
    std::vector<std::string> expected;
    {
      AppHarness pointer(English());
      if (c.cat_to_human) pointer.At(kMenu, "tap Canvas/MainScreen/Translator/TranslatorPanel/CatToHumanButton");
      pointer.At(press, "press @APPManager.recbutton");
      pointer.At(release, "release @APPManager.recbutton");
      pointer.RunUntil(done);
      ASSERT_FALSE(pointer.Traces("sound play beep-up").empty());
      expected = Effects(pointer);
    }
    AppHarness keys(English());
    if (c.cat_to_human) keys.At(kMenu, "tap Canvas/MainScreen/Translator/TranslatorPanel/CatToHumanButton");
    keys.At(press, std::string("key ") + c.key + " down");
    if (c.repeats)
      for (double t = press + 0.5; t < release; t += 0.033) keys.At(t, std::string("key ") + c.key + " down");
    keys.At(release, std::string("key ") + c.key + " up");
    keys.RunUntil(done);
    EXPECT_THAT(Effects(keys), ElementsAreArray(expected));
  }
}

TEST(KeyboardTest, NothingIsPressedOrFocusedWhileTheSplashCoversTheApp) {
  AppHarness app(English());
  double t = Stroke(app, 6, "Tab");
  Stroke(app, t, "Space");
  app.RunUntil(9);
  EXPECT_TRUE(Focus(app).empty());
  EXPECT_TRUE(app.Traces("sound play beep-up").empty());
}

TEST(KeyboardTest, TabWalksTheSettingsScreenInReadingOrderAndShiftTabWalksBack) {
  AppHarness app(English());
  app.At(kMenu, "tap Canvas/MainScreen/SettingsButton");
  const std::string list = "focus Canvas/SettingsMenu/Panel/Scroll/Content/";
  const std::vector<std::string> order = {
      "focus Canvas/SettingsMenu/Panel/CloseButton",
      list + "SoundRow",
      list + "VibrationRow",
      list + "RateButton",
      list + "FeedbackButton",
      list + "MoreAppsButton",
      list + "PrivacyButton",
      list + "ExitButton",
  };
  double t = 12;
  for (std::size_t i = 0; i < order.size() + 1; ++i) t = Stroke(app, t, "Tab");
  app.At(t, "key Shift down");
  t = Stroke(app, t + 0.05, "Tab");
  t = Stroke(app, t, "Tab");
  app.At(t, "key Shift up");

  std::vector<std::string> expected = order;
  expected.push_back(order[0]);  // round again
  expected.push_back(order.back());
  expected.push_back(order[order.size() - 2]);
  EXPECT_THAT(Focus(app), ElementsAreArray(expected));
}

TEST(KeyboardTest, EnterOnAFocusedSettingsRowOpensItsPanelOnTheRelease) {
  AppHarness app(English());
  app.At(kMenu, "tap Canvas/MainScreen/SettingsButton");
  double t = 12;
  for (int i = 0; i < 4; ++i) t = Stroke(app, t, "Tab");
  ASSERT_EQ(Focus(app).back(), "focus Canvas/SettingsMenu/Panel/Scroll/Content/RateButton");
  app.At(t, "key Enter down");
  EXPECT_EQ(State(), "SETTINGS") << "a press opens nothing before its release";
  app.At(t + 0.2, "key Enter up");
  EXPECT_EQ(State(), "RATEUS");
  EXPECT_TRUE(app.Find("Canvas/RateUsPanel/PanelRate")->activeInHierarchy());
  EXPECT_TRUE(app.Traces("sound play beep-up").empty()) << "the record button is not what Enter pressed";
}

// A panel on top keeps the focus: the rating panel over the settings, and
// the more-apps panel inside them, whose rows it covers.
TEST(KeyboardTest, TheFocusStaysInsideAnOpenPanel) {
  struct Case {
    const char* row;    // the settings row that opens it
    const char* state;  // the state it opens in
    const char* panel;  // every focus lies under it
  } cases[] = {
      {"RateButton", "RATEUS", "focus Canvas/RateUsPanel/PanelRate/"},
      {"MoreAppsButton", "SETTINGS", "focus Canvas/SettingsMenu/MoreAppsPanel/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    AppHarness app(English());
    app.At(kMenu, "tap Canvas/MainScreen/SettingsButton");
    app.At(kMenu + 0.5, std::string("tap Canvas/SettingsMenu/Panel/Scroll/Content/") + c.row);
    ASSERT_EQ(State(), c.state);
    double t = 12;
    for (int i = 0; i < 12; ++i) t = Stroke(app, t, "Tab");
    app.At(t, "key Shift down");
    for (int i = 0; i < 12; ++i) t = Stroke(app, t + 0.05, "Tab");
    const std::vector<std::string> focus = Focus(app);
    ASSERT_EQ(focus.size(), 24u);
    std::vector<std::string> distinct;
    for (const std::string& f : focus) {
      EXPECT_TRUE(f.starts_with(c.panel)) << f;
      if (std::find(distinct.begin(), distinct.end(), f) == distinct.end()) distinct.push_back(f);
    }
    EXPECT_GE(distinct.size(), 3u) << "the panel's controls and its close control are stops";
    // Around and back again: each lap visits the stops in the same order.
    const std::size_t lap = distinct.size();
    for (std::size_t i = lap; i < 12; ++i) EXPECT_EQ(focus[i], focus[i - lap]);
  }
}

TEST(KeyboardTest, TypingGoesToTheFocusedFeedbackField) {
  AppHarness app(English());
  app.At(kMenu, "tap Canvas/MainScreen/SettingsButton");
  app.At(kMenu + 0.5, "tap Canvas/SettingsMenu/Panel/Scroll/Content/FeedbackButton");
  const std::string field_path = "focus Canvas/RateUsPanel/PanelFeedback/userMessage";
  double t = 12;
  for (int i = 0; i < 6 && (Focus(app).empty() || Focus(app).back() != field_path); ++i) t = Stroke(app, t, "Tab");
  ASSERT_EQ(Focus(app).back(), field_path);
  for (const char* key : {"H", "i", "Space", "c", "a", "t", "Backspace", "Enter", "!"}) t = Stroke(app, t, key);
  auto* field = app.Find("Canvas/RateUsPanel/PanelFeedback/userMessage")->GetComponent<engine::InputField>();
  EXPECT_EQ(field->text(), "Hi ca\n!") << "a multi-line field takes Enter as a new line";
  EXPECT_EQ(State(), "RATEUS");
}

TEST(KeyboardTest, EscapeIsBackAndAFocusThatLeftWithItsScreenStartsOverOnTheNextTab) {
  AppHarness app(English());
  app.At(kMenu, "tap Canvas/MainScreen/SettingsButton");
  double t = Stroke(app, 12, "Tab");
  t = Stroke(app, t, "Escape");
  EXPECT_EQ(State(), "GAME");
  EXPECT_FALSE(app.Find("Canvas/SettingsMenu")->activeSelf());
  Stroke(app, t, "Tab");
  EXPECT_THAT(Focus(app), ElementsAreArray({"focus Canvas/SettingsMenu/Panel/CloseButton", "focus none",
                                            "focus Canvas/MainScreen/MoreGamesButton"}));
}

TEST(KeyboardTest, PausingTheAppEndsAKeyHoldAsALostPointerWould) {
  std::vector<std::string> expected;
  {
    AppHarness pointer(English());
    pointer.At(12, "press @APPManager.recbutton");
    // The window cancels a held press as it loses the focus, before the
    // app pauses.
    auto both = engine::ParseScenario("at 13.5 release @APPManager.recbutton\nat 13.5 pause", "test", nullptr);
    ASSERT_TRUE(both);
    pointer.host().Run(*both);
    pointer.At(14, "resume");
    pointer.RunUntil(20);
    expected = Effects(pointer);
  }
  AppHarness keys(English());
  keys.At(12, "key Space down");
  keys.At(13.5, "pause");
  keys.At(14, "resume");
  keys.At(15, "key Space up");  // held through the pause: no second release
  keys.RunUntil(20);
  EXPECT_THAT(Effects(keys), ElementsAreArray(expected));
}

TEST(KeyboardTest, SpaceActivatesTheFocusedControlInsteadOfHoldingTheRecordButton) {
  AppHarness app(English());
  double t = Stroke(app, kMenu, "Tab");
  ASSERT_EQ(Focus(app).back(), "focus Canvas/MainScreen/MoreGamesButton");
  Stroke(app, t, "Space");
  EXPECT_EQ(State(), "RIBBON_OPEN");
  EXPECT_TRUE(app.Traces("sound play beep-up").empty());
}

}  // namespace
