// Scenario pointer events land where a user's finger would: at the
// target's centre, on whatever is topmost there.
#include "engine/host/scenario_player.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/core/world.h"
#include "engine/host/headless_host.h"
#include "engine/ui/widgets.h"

namespace {

using engine::SceneObject;
using engine::Rect;

class ScenarioPlayerTest : public ::testing::Test {
protected:
  SceneObject* Box(const char* name, Rect r, SceneObject* parent = nullptr) {
    SceneObject* o = world_.CreateObject(name, parent);
    o->SetAnchors({0, 0}, {0, 0});
    o->SetPivot({0, 0});
    o->SetPosition({r.x, r.y});
    o->SetSize({r.w, r.h});
    o->AddComponent<engine::Image>();
    return o;
  }
  struct Counts {
    int downs = 0, ups = 0, clicks = 0;
  };
  // A button with a pointer trigger, counting what reaches it.
  Counts& Control(const char* name, Rect r, SceneObject* parent = nullptr) {
    Counts& c = counts_.emplace_back();
    SceneObject* o = Box(name, r, parent);
    o->AddComponent<engine::Button>()->onClick.AddListener([&c] { ++c.clicks; });
    auto* trigger = o->AddComponent<engine::EventTrigger>();
    trigger->onPointerDown.AddListener([&c] { ++c.downs; });
    trigger->onPointerUp.AddListener([&c] { ++c.ups; });
    return c;
  }
  // Runs the scenario lines; returns the trace lines that begin "input ".
  std::vector<std::string> Play(const std::string& text) {
    std::string error;
    auto scenario = engine::ParseScenario(text, "test", &error);
    EXPECT_TRUE(scenario) << error;
    if (!scenario) return {};
    const auto before = log_.lines().size();
    host_.Run(*scenario);
    std::vector<std::string> out;
    for (std::size_t i = before; i < log_.lines().size(); ++i)
      if (log_.lines()[i].text.starts_with("input ")) out.push_back(log_.lines()[i].text);
    return out;
  }

  // Declared before the world and host, so it is capturing while they are built and is destroyed
  // after them.
  engine::LogCapture log_;
  engine::World world_;
  engine::HeadlessHost host_{world_, engine::FrameStep{1, 60}, nullptr};
  std::deque<Counts> counts_;
};

TEST_F(ScenarioPlayerTest, OnlyATargetUnderItsOwnCentreIsReachedAndTheTraceSaysWhyNot) {
  Counts& open = Control("Open", {100, 100, 200, 100});
  Counts& under = Control("Under", {100, 300, 200, 100});
  SceneObject* cover = Box("Cover", {0, 250, 1080, 200});  // over Under, a later sibling
  Counts& hidden = Control("Hidden", {100, 600, 200, 100});
  world_.FindPath("Hidden")->SetActive(false);
  Counts& away = Control("Away", {2000, 100, 200, 100});
  // A scroll view shows 0..300 of its content: Below sits outside it.
  SceneObject* view = Box("View", {0, 800, 1080, 300});
  SceneObject* content = Box("Content", {0, 0, 1080, 1000}, view);
  view->AddComponent<engine::ScrollRect>()->SetContent(content);
  Counts& below = Control("Below", {100, 600, 200, 100}, content);
  Counts& off = Control("Off", {100, 1300, 200, 100});
  world_.FindPath("Off")->GetComponent<engine::Button>()->SetInteractable(false);
  world_.FindPath("Off")->GetComponent<engine::EventTrigger>()->SetEnabled(false);
  SceneObject* label = Box("Label", {50, 25, 100, 50}, world_.FindPath("Open"));
  label->GetComponent<engine::Image>()->raycast_target = false;

  const std::vector<std::string> traces = Play(
      "at 0.1 tap Open\n"
      "at 0.2 tap Open/Label\n"
      "at 0.3 tap Under\n"
      "at 0.4 press Under\n"
      "at 0.5 release Under\n"
      "at 0.6 tap Hidden\n"
      "at 0.7 tap Away\n"
      "at 0.8 tap View/Content/Below\n"
      "at 0.9 tap Off\n"
      "at 1.0 press Off\n"
      "at 1.05 release Off\n");
  EXPECT_EQ(traces, (std::vector<std::string>{
                        "input tap Open",
                        "input tap Open/Label",  // a label inside the button: the button takes it
                        "input tap Under (covered by Cover)",
                        "input press Under (covered by Cover)",
                        "input release Under (covered by Cover)",
                        "input tap Hidden (hidden)",
                        "input tap Away (off screen)",
                        "input tap View/Content/Below (off screen)",
                        "input tap Off (blocked)",
                        "input press Off (blocked)",
                        "input release Off (blocked)",
                    }));
  EXPECT_EQ(open.clicks, 2);
  EXPECT_EQ(open.downs, 2);  // a tap is a press and a release
  EXPECT_EQ(open.ups, 2);
  for (const Counts* c : {&under, &hidden, &away, &below, &off}) {
    EXPECT_EQ(c->clicks + c->downs + c->ups, 0);
  }

  // Once the cover goes, the same tap gets through.
  cover->SetActive(false);
  EXPECT_EQ(Play("at 1.1 tap Under\n"), std::vector<std::string>{"input tap Under"});
  EXPECT_EQ(under.clicks, 1);
}

TEST_F(ScenarioPlayerTest, APressHeldAcrossEventsReleasesWhereTheScenarioSays) {
  // The pointer goes down at (200, 150) and comes up at (200, 450), over the other control, which
  // must see none of it.
  Counts& button = Control("Button", {100, 100, 200, 100});
  Counts& other = Control("Other", {100, 400, 200, 100});
  Play(
      "at 0.1 press Button\n"
      "at 0.5 release Other\n");
  // The release goes to what was pressed; landing elsewhere, it is no click.
  EXPECT_EQ(button.downs, 1);
  EXPECT_EQ(button.ups, 1);
  EXPECT_EQ(button.clicks, 0);
  EXPECT_EQ(other.downs + other.ups + other.clicks, 0);
}

TEST_F(ScenarioPlayerTest, TypingFocusesTheFieldWithATapFirst) {
  SceneObject* field_object = Box("Field", {100, 100, 600, 100});
  auto* field = field_object->AddComponent<engine::InputField>();
  SceneObject* shut_object = Box("Shut", {100, 400, 600, 100});
  auto* shut = shut_object->AddComponent<engine::InputField>();
  shut->SetInteractable(false);

  EXPECT_EQ(Play("at 0.1 type Field \"purr purr\"\n"
                 "at 0.2 type Shut meow\n"),
            (std::vector<std::string>{"input type Field", "input type Shut (blocked)"}));
  EXPECT_EQ(field->text(), "purr purr");
  EXPECT_EQ(shut->text(), "");
  EXPECT_FALSE(shut->focused());
}

// A focus whose control goes away ends in the frame it went, with no key
// to find it out: "focus none" at the time a window writes it.
TEST_F(ScenarioPlayerTest, TheFocusOfAControlThatWentAwayEndsInThatFrame) {
  Control("Button", {100, 100, 200, 100});
  Play("at 0.1 keyevent Tab down\nat 0.1 keyevent Tab up\n");
  ASSERT_TRUE(log_.Contains(engine::Channel::Trace, "focus Button"));
  world_.FindPath("Button")->SetActive(false);
  const std::int64_t gone = host_.now_ns();
  host_.RunUntil(gone + 500'000'000);
  const auto lines = log_.Find(engine::Channel::Trace, "focus none");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].time_ns, gone + 1'000'000'000 / 60) << "the frame after it went";
}

}  // namespace
