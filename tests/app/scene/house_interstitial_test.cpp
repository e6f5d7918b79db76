// The house interstitial as the user meets it over the translator: while it
// is up it takes every tap, and its close control closes it and nothing
// else, lying over no control of the screens below (so neither a tap on
// it nor a second tap where it was reaches one of them); the keyboard
// reaches it too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_harness.h"
#include "app/crosspromo/crosspromotion.h"
#include "app/shell/bellwick_manager.h"
#include "engine/host/headless_host.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/widgets.h"

namespace {

using engine::SceneObject;
using engine::Rect;
using testing_app::AppHarness;

// One app in the catalogue, as a load leaves it.
void OneApp() {
  app::Crosspromotion& promo = *app::Crosspromotion::instance;
  app::AppData entry;
  entry.link = "https://go.example/one";
  entry.name = "One";
  promo.data = {entry};
  promo.names = {"One"};
  auto pixels = std::make_shared<engine::PixelImage>();
  pixels->width = pixels->height = 1;
  pixels->rgba = {1, 2, 3, 255};
  promo.sprites = {engine::SpriteFromPixels("One", pixels)};
}

bool Within(const SceneObject* object, const SceneObject* ancestor) {
  for (; object; object = object->parent())
    if (object == ancestor) return true;
  return false;
}

// The controls on screen outside `except`: shown objects with an enabled
// button or pointer trigger, and where each lies on the canvas.
struct Control {
  std::string path;
  Rect rect;
};
std::vector<Control> ControlsOutside(AppHarness& app, const SceneObject* except) {
  std::vector<Control> controls;
  engine::WalkCanvas(app.world().root(), false, [&](const engine::UiNode& node) {
    if (node.object == except) return engine::WalkStep::SkipChildren;
    const auto* button = node.object->GetComponent<engine::Button>();
    const auto* trigger = node.object->GetComponent<engine::EventTrigger>();
    if ((button && button->enabled()) || (trigger && trigger->enabled())) {
      const Rect on_canvas = engine::Intersect(node.placement.Bounds(), node.clip);
      if (on_canvas.w > 0 && on_canvas.h > 0) controls.push_back({node.object->Path(), on_canvas});
    }
    return engine::WalkStep::Continue;
  });
  return controls;
}

engine::Vec2 Centre(const Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

// What the user did and saw from `since` on: the trace less the ad
// requests and catalogue downloads that go on by themselves.
std::vector<std::string> Seen(const AppHarness& app, double since) {
  std::vector<std::string> seen;
  for (std::string& line : app.Traces("", since))
    if (!line.starts_with("ads ") && !line.starts_with("web ")) seen.push_back(std::move(line));
  return seen;
}

class HouseInterstitialTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(app.ok());
    OneApp();
  }
  SceneObject* Interstitial() { return app::Crosspromotion::instance->interstitial.Get(); }
  SceneObject* Close() { return app.Find("Canvas/Crosspromotion/interstitial/CloseButton"); }
  void Show() {
    app.At(app.now() + 0.1, "call Crosspromotion.ShowInterstitial");
    ASSERT_TRUE(Interstitial()->activeInHierarchy());
    app.RunUntil(app.now() + 0.1);
  }

  AppHarness app{testing_app::AfterSplash()};
};

TEST_F(HouseInterstitialTest, TheCloseControlLiesOverNoControlOfTheScreensBelow) {
  // The screens it can come over: the translator (its answer popup comes
  // 1.2 s after it), with the popup up, and the soundboard.
  struct Screen {
    const char* name;
    const char* tap;  // what brings it up, if anything
    const char* show;
  } screens[] = {
      {"translator", nullptr, nullptr},
      {"translator with its answer", nullptr, "Canvas/MainScreen/Translator/TranslatorPanel/popup_msg"},
      {"soundboard", "tap Canvas/MainScreen/Translator/TabBar/TabSoundboard", nullptr},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    if (s.tap) app.At(app.now() + 0.1, s.tap);
    if (s.show) app.Find(s.show)->SetActive(true);
    app.RunUntil(app.now() + 0.1);
    Show();
    const Rect close = engine::WorldRect(*Close());
    const std::vector<Control> below = ControlsOutside(app, Interstitial());
    ASSERT_FALSE(below.empty());
    for (const Control& control : below) {
      const Rect overlap = engine::Intersect(close, control.rect);
      EXPECT_TRUE(overlap.w <= 0 || overlap.h <= 0) << "the close control lies over " << control.path;
      // Whatever lies below, the interstitial gets the tap.
      EXPECT_TRUE(Within(engine::HitTest(app.world().root(), Centre(control.rect)), Interstitial())) << control.path;
    }
    app.At(app.now() + 0.1, "tap Canvas/Crosspromotion/interstitial/CloseButton");
    EXPECT_FALSE(Interstitial()->activeInHierarchy());
  }
}

TEST_F(HouseInterstitialTest, TheCloseControlClosesOnlyTheInterstitialAndASecondTapThereReachesNothing) {
  Show();
  const engine::Vec2 where = Centre(engine::WorldRect(*Close()));
  const std::string state = std::string(engine::NameOf(app::BellwickManager::Instance->State));
  const double since = app.now();
  app.At(app.now() + 0.1, "tap Canvas/Crosspromotion/interstitial/CloseButton");
  EXPECT_FALSE(Interstitial()->activeInHierarchy());
  // As a hand would, a second tap at once where the control was.
  app.host().router().Tap(where);
  app.RunUntil(app.now() + 0.5);

  EXPECT_EQ(Seen(app, since),
            (std::vector<std::string>{"input tap Canvas/Crosspromotion/interstitial/CloseButton",
                                      "hide Crosspromotion.interstitial"}));
  EXPECT_EQ(std::string(engine::NameOf(app::BellwickManager::Instance->State)), state);
  EXPECT_FALSE(app.Find("Canvas/SettingsMenu")->activeSelf());
}

TEST_F(HouseInterstitialTest, ATapMeantForTheSettingsButtonOpensTheAdvertisedAppAndClosesOnlyTheInterstitial) {
  Show();
  const double since = app.now();
  app.At(app.now() + 0.1, "tap Canvas/MainScreen/SettingsButton");
  EXPECT_EQ(Seen(app, since),
            (std::vector<std::string>{"input tap Canvas/MainScreen/SettingsButton (covered by Canvas/Crosspromotion/interstitial)",
                                      "open URL https://go.example/one", "hide Crosspromotion.interstitial"}));
  EXPECT_FALSE(app.Find("Canvas/SettingsMenu")->activeSelf());
}

TEST_F(HouseInterstitialTest, TheKeyboardReachesTheCloseControlFirstAndItClosesOnlyTheInterstitial) {
  Show();
  const double since = app.now();
  for (const char* key : {"key Tab down", "key Tab up", "key Enter down", "key Enter up"})
    app.At(app.now() + 0.05, key);
  EXPECT_EQ(Seen(app, since),
            (std::vector<std::string>{"input key Tab down", "focus Canvas/Crosspromotion/interstitial/CloseButton",
                                      "input key Tab up", "input key Enter down", "input key Enter up",
                                      "hide Crosspromotion.interstitial",
                                      // The focus goes with the closed interstitial, in that frame.
                                      "focus none"}));
  EXPECT_FALSE(app.Find("Canvas/SettingsMenu")->activeSelf());
}

}  // namespace
