/*
 * Drives keyboard navigation over small scenes built in each test. Key events go into one focus
 * object, and the tests read back the focused control, the events the controls recorded, and
 * slider, scroll or text values. The stops are worked out from where the controls lie and which
 * layer is on top, not from the order they were made in. The focus object is built on a pointer
 * router, so a press held by the pointer and the field being typed in are shared between the two.
 */
#include "engine/ui/keyboard_focus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/widgets.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::SceneObject;
using engine::NavKey;
using engine::Rect;

class KeyboardFocusTest : public ui_test::SceneTest {
protected:
  using Control = ui_test::Control;
  // A full-canvas layer that catches the pointer (a dimmer).
  SceneObject* Dimmer(const char* name) { return Picture(name, {0, 0, engine::kCanvasWidth, engine::kCanvasHeight}); }
  // With `trigger` set the control also records "down" and "up" around its "click"; without it a
  // press records the click alone.
  Control& MakeButton(const char* name, Rect r, SceneObject* parent = nullptr, bool trigger = false) {
    return MakeControl(name, r, parent, trigger);
  }
  // The names of the stops in the order Tab visits them.
  std::vector<std::string> Order() {
    std::vector<std::string> names;
    for (SceneObject* o : keys.Controls()) names.push_back(o->name());
    return names;
  }
  std::string Focused() {
    SceneObject* f = keys.focused();
    return f ? f->name() : "none";
  }
  // Sends just the key down, which is enough: the focus moves on the press.
  void Tab(bool shift = false) { keys.KeyDown(NavKey::Tab, shift); }

  engine::PointerRouter pointer{world.root()};
  // Declared after `pointer`, which its constructor takes; members are built in order of
  // declaration.
  engine::KeyboardFocus keys{world.root(), pointer};
};

TEST_F(KeyboardFocusTest, ControlsAreInReadingOrderWhateverOrderTheSceneMadeThemIn) {
  // Made bottom-up and right to left; the middle row's boxes differ in
  // height and do not line up at their tops.
  MakeButton("bottom", {100, 1500, 800, 120});
  // The middle row's tops are 820, 800 and 850 and its centres 870, 900 and 880. Sorting by top
  // would give left, right, centre, and sorting by centre would give right, centre, left. The
  // expected order needs the three grouped as one row first, then sorted by x: 100, 400, 700.
  MakeButton("mid-right", {700, 820, 200, 100});
  MakeButton("mid-left", {100, 800, 200, 200});
  MakeButton("mid-centre", {400, 850, 200, 60});
  MakeButton("top-right", {900, 40, 120, 120});
  MakeButton("top-left", {40, 40, 120, 120});
  EXPECT_EQ(Order(), (std::vector<std::string>{"top-left", "top-right", "mid-left", "mid-centre", "mid-right",
                                               "bottom"}));
}

TEST_F(KeyboardFocusTest, OnlyControlsThatCanTakeInputAreStops) {
  MakeButton("plain", {0, 0, 100, 100});
  MakeButton("blocked", {0, 200, 100, 100}).button->SetInteractable(false);
  // This control has two parts that can react to a press, the button and the trigger, so both are
  // switched off before it is expected to drop out.
  Control& blocked_hold = MakeButton("blocked-hold", {0, 300, 100, 100}, nullptr, true);
  blocked_hold.button->SetInteractable(false);
  blocked_hold.trigger->SetEnabled(false);
  MakeButton("hidden", {0, 400, 100, 100}).object->SetActive(false);
  MakeButton("off-canvas", {2000, 500, 100, 100});
  SceneObject* slider = Box("slider", {0, 600, 400, 40});
  // Sliders have to be made interactable to become stops; the display slider below keeps the
  // default and is left out.
  slider->AddComponent<engine::Slider>()->interactable = true;
  Box("display-slider", {0, 700, 400, 40})->AddComponent<engine::Slider>();  // not interactable
  Box("field", {0, 800, 400, 100})->AddComponent<engine::InputField>();
  Box("locked-field", {0, 900, 400, 100})->AddComponent<engine::InputField>()->SetInteractable(false);
  // An icon button on a row button does what the row does: one stop.
  Control& row = MakeButton("row", {0, 1000, 800, 140});
  MakeButton("row-icon", {10, 10, 100, 100}, row.object);
  EXPECT_EQ(Order(), (std::vector<std::string>{"plain", "slider", "field", "row"}));
}

TEST_F(KeyboardFocusTest, TheTopmostFullCanvasLayerKeepsTheFocusInside) {
  MakeButton("under", {100, 100, 200, 100});
  SceneObject* dim = Dimmer("dim");
  // The panel is not a child of the dimmer, only made after it, yet its buttons belong to the
  // dimmer's layer.
  SceneObject* panel = Box("panel", {200, 600, 600, 600});
  MakeButton("ok", {50, 400, 200, 100}, panel);
  MakeButton("cancel", {300, 400, 200, 100}, panel);
  // A passive picture over everything does not start a layer.
  Box("sparkle", {0, 0, engine::kCanvasWidth, engine::kCanvasHeight})->AddComponent<engine::Image>()->raycast_target =
      false;
  // The picture made last covers the canvas too, but it ignores the pointer, so the dimmer stays
  // the layer.
  EXPECT_EQ(keys.Layer(), dim);
  EXPECT_EQ(Order(), (std::vector<std::string>{"ok", "cancel"}));
  std::vector<std::string> seen;
  // Five Tabs over two stops show the start from no focus and the wrap from the last stop to the
  // first. The Shift+Tab after them wraps the other way.
  for (int i = 0; i < 5; ++i) {
    Tab();
    seen.push_back(Focused());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"ok", "cancel", "ok", "cancel", "ok"}));
  Tab(true);
  EXPECT_EQ(Focused(), "cancel");

  // A full-screen advertisement over it: every tap its click, yet its close
  // button is a stop of its own (first in reading order), and so is a
  // button inside it that does what it does not.
  Control& ad = MakeButton("ad", {0, 0, engine::kCanvasWidth, engine::kCanvasHeight});
  MakeButton("ad-close", {640, 42, 240, 96}, ad.object);
  Control& install = MakeButton("install", {260, 1350, 560, 140}, ad.object);
  MakeButton("install-icon", {10, 10, 100, 100}, install.object);
  // Brings the focus object up to date after the scene changed under it.
  keys.Validate();
  EXPECT_EQ(keys.Layer(), ad.object);
  // "install-icon" is missing because it sits on the "install" button and counts as part of it.
  // The covering advertisement does not absorb its children that way.
  EXPECT_EQ(Order(), (std::vector<std::string>{"ad-close", "ad", "install"}));
  ad.object->SetActive(false);
  keys.Validate();

  // The panel closes: its focus goes, and Tab starts over below.
  dim->SetActive(false);
  panel->SetActive(false);
  keys.Validate();
  EXPECT_EQ(Focused(), "none");
  Tab(true);
  EXPECT_EQ(Focused(), "under") << "Shift+Tab from no focus takes the last stop";
}

TEST_F(KeyboardFocusTest, SpaceAndEnterPressOnTheWayDownAndClickOnTheWayUp) {
  Control& hold = MakeButton("hold", {100, 100, 200, 200}, nullptr, true);
  hold.button->keyboard_default = true;
  Control& other = MakeButton("other", {100, 600, 200, 100});

  // No focus: the default button takes Space.
  EXPECT_TRUE(keys.KeyDown(NavKey::Space, false));
  EXPECT_TRUE(hold.button->pressed());
  // The result says whether the key was used up. Enter is, though nothing happens, and its release
  // does not end the press that Space began.
  EXPECT_TRUE(keys.KeyDown(NavKey::Enter, false)) << "a second key while one holds is swallowed";
  keys.KeyUp(NavKey::Enter);
  EXPECT_EQ(hold.events, (std::vector<std::string>{"down"}));
  keys.KeyUp(NavKey::Space);
  EXPECT_EQ(hold.events, (std::vector<std::string>{"down", "up", "click"}));
  EXPECT_FALSE(hold.button->pressed());

  // A focused control takes them instead.
  Tab();
  // Two Tabs, because the first lands on "hold", which lies higher up.
  Tab();
  ASSERT_EQ(Focused(), "other");
  keys.KeyDown(NavKey::Enter, false);
  // A press alone does nothing visible on a control without a trigger; the click waits for the
  // release.
  EXPECT_TRUE(other.events.empty());
  keys.KeyUp(NavKey::Enter);
  EXPECT_EQ(other.events, (std::vector<std::string>{"click"}));
  EXPECT_EQ(hold.events.size(), 3u);

  // Lost window focus: the release comes without a click.
  keys.KeyDown(NavKey::Space, false);
  // Ends the press early, so the key release that follows finds nothing to click and the count
  // stays at one.
  keys.Cancel();
  keys.KeyUp(NavKey::Space);
  EXPECT_EQ(other.events, (std::vector<std::string>{"click"}));

  // The pointer holds a press: the keys wait their turn.
  pointer.Down({150, 150});
  // The point lies inside "hold", so the pointer has a press in progress and the key is refused
  // instead of swallowed.
  EXPECT_FALSE(keys.KeyDown(NavKey::Space, false));
  pointer.Up({150, 150});
  EXPECT_EQ(other.events.size(), 1u);
}

TEST_F(KeyboardFocusTest, AReleaseThatHidesTheButtonGivesNoClick) {
  Control& c = MakeButton("closer", {100, 100, 200, 200}, nullptr, true);
  // Hides the control during the release, before the click would be sent. The expected events stop
  // at "up" for that reason.
  c.trigger->onPointerUp.AddListener([&c] { c.object->SetActive(false); });
  Tab();
  keys.KeyDown(NavKey::Space, false);
  keys.KeyUp(NavKey::Space);
  EXPECT_EQ(c.events, (std::vector<std::string>{"down", "up"}));
}

TEST_F(KeyboardFocusTest, ArrowsMoveAFocusedSliderByATenthWithinItsRange) {
  SceneObject* o = Box("slider", {100, 100, 600, 40});
  auto* slider = o->AddComponent<engine::Slider>();
  slider->interactable = true;
  slider->SetRange(0, 10);
  slider->SetValue(5);
  Tab();
  struct Step {
    NavKey key;
    float value;
  } steps[] = {
      {NavKey::Right, 6}, {NavKey::Up, 7},  {NavKey::Left, 6},  {NavKey::Down, 5},
      {NavKey::End, 10},  {NavKey::Up, 10}, {NavKey::Home, 0},  {NavKey::Left, 0},
  };
  // The range is 10 wide, so a step is 1: 5, 6, 7, 6, 5. At 10 and at 0 a further step leaves the
  // value where it is, but the key still counts as used.
  for (const Step& s : steps) {
    EXPECT_TRUE(keys.KeyDown(s.key, false));
    EXPECT_FLOAT_EQ(slider->value(), s.value);
  }
}

TEST_F(KeyboardFocusTest, ArrowsScrollTheViewOfTheFocusAndTabScrollsAStopIntoView) {
  SceneObject* view = Box("view", {0, 200, 1080, 1000});
  auto* scroll = view->AddComponent<engine::ScrollRect>();
  SceneObject* content = Box("content", {0, 0, 1080, 3000}, view);
  scroll->SetContent(content);
  MakeButton("first", {40, 40, 1000, 160}, content);
  MakeButton("last", {40, 2800, 1000, 160}, content);

  // No focus: the layer's scroll view. 2000 units of range: 100 a step.
  struct Step {
    NavKey key;
    float position;
  } steps[] = {
      {NavKey::Down, 0.95f}, {NavKey::Down, 0.9f}, {NavKey::Up, 0.95f}, {NavKey::PageDown, 0.45f},
      {NavKey::End, 0},      {NavKey::PageUp, 0.5f}, {NavKey::Home, 1},  {NavKey::Up, 1},
  };
  // Position 1 is the top and 0 the bottom. The content is 3000 high in a view of 1000, so an
  // arrow moves 100 of 2000 units, or 0.05, and a page moves 1000 units, or 0.5: 0.95 becomes
  // 0.45. Steps beyond either end stop there.
  for (const Step& s : steps) {
    EXPECT_TRUE(keys.KeyDown(s.key, false));
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), s.position, 1e-4);
  }
  EXPECT_FALSE(keys.KeyDown(NavKey::Left, false)) << "a vertical view takes no sideways steps";

  auto in_view = [&](const char* name) {
    const Rect r = engine::WorldRect(*world.root().Find("view/content/" + std::string(name)));
    // The view spans 200 to 1200 on the canvas; half a unit of slack absorbs rounding.
    return r.y >= 199.5f && r.y + r.h <= 1200.5f;
  };
  Tab(true);  // to "last", far below the view
  ASSERT_EQ(Focused(), "last");
  EXPECT_TRUE(in_view("last"));
  // "last" ends at 2800 + 160 = 2960, so at least 1960 of the 2000 units must be scrolled, which
  // puts the position between 0.02 and 0.
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 0.02) << "the least scroll that shows it";
  Tab();
  // Tab wraps from the last stop to the first, which has to be scrolled back into view from the
  // other end.
  ASSERT_EQ(Focused(), "first");
  EXPECT_TRUE(in_view("first"));
}

TEST_F(KeyboardFocusTest, AFocusedFieldTakesTypedTextAndEnterEndsASingleLine) {
  SceneObject* o = Box("name", {100, 100, 800, 120});
  auto* field = o->AddComponent<engine::InputField>();
  MakeButton("send", {100, 400, 400, 120}).button->keyboard_default = true;
  Tab();
  ASSERT_EQ(Focused(), "name");
  EXPECT_EQ(pointer.focused(), field) << "typed text goes where the keyboard focus is";
  EXPECT_FALSE(keys.KeyDown(NavKey::Space, false)) << "a space is text here";
  keys.TypeText("Mia ");
  keys.TypeText("Gato");
  EXPECT_TRUE(keys.KeyDown(NavKey::Backspace, false));
  EXPECT_EQ(field->text(), "Mia Gat");
  // Enter is used up by the field and drops both focuses. It must not fall through to "send",
  // although that is the default button.
  EXPECT_TRUE(keys.KeyDown(NavKey::Enter, false));
  EXPECT_EQ(Focused(), "none");
  EXPECT_EQ(pointer.focused(), nullptr);
  // "send" is the one control made through MakeButton here, so it is at index 0.
  EXPECT_TRUE(controls_[0].events.empty()) << "the Enter that ends editing presses nothing";

  // A field the pointer focused hands the typing on with the Tab that
  // leaves it.
  pointer.Tap({500, 160});
  ASSERT_EQ(pointer.focused(), field);
  Tab();
  // Tab carries on from the field the pointer chose, so it reaches "send" instead of starting over
  // at the field.
  EXPECT_EQ(Focused(), "send");
  EXPECT_EQ(pointer.focused(), nullptr);
  // With no field focused the text is refused and the field keeps what it had.
  EXPECT_FALSE(keys.TypeText("x"));
  EXPECT_EQ(field->text(), "Mia Gat");
}

TEST_F(KeyboardFocusTest, UsingThePointerTakesTheRingAway) {
  MakeButton("a", {100, 100, 200, 100});
  Tab();
  ASSERT_TRUE(keys.RingRect().has_value());
  EXPECT_FLOAT_EQ(keys.RingRect()->x, 100);
  // What is checked is that the ring disappears, since it marks the focus for someone using the
  // keyboard.
  keys.PointerUsed();
  EXPECT_FALSE(keys.RingRect().has_value());
}

}  // namespace
