/*
 * Drives a PointerRouter with presses, moves, taps, wheel steps and typed text, and checks which
 * object reacts and how. Finding the object is tested first through HitTest, which follows drawing
 * order, clipping and the active state. The later tests build on it: Down picks the control, Move
 * updates its look or turns the press into a drag, and Up or Cancel ends it. Points are canvas
 * units, so window points go through ScreenToCanvas first.
 */
#include "engine/ui/pointer_input.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/frame_loop.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/widgets.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::SceneObject;
using engine::Rect;
using engine::Vec2;

class PointerTest : public ui_test::SceneTest {
protected:
  using Control = ui_test::Control;

  // Turns the null of a miss into a word, so that hits and misses fit in one table and a failure
  // prints a readable name.
  std::string HitName(Vec2 p) {
    SceneObject* o = engine::HitTest(world.root(), p);
    return o ? o->name() : "nothing";
  }

  // Works on the root of the fixture's world. Being a member of the derived class, it is built
  // after that world and destroyed before it.
  engine::PointerRouter router{world.root()};
};

TEST_F(PointerTest, TheTopmostObjectThatTakesInputIsHit) {
  Picture("Background", {0, 0, 1080, 1920});
  SceneObject* panel = Picture("Panel", {100, 100, 400, 400});
  Picture("PanelChild", {50, 50, 100, 100}, panel);  // at 150..250
  Picture("LaterSibling", {200, 200, 400, 400});     // over the panel and its child
  SceneObject* glass = Picture("Glass", {0, 0, 1080, 300});
  glass->GetComponent<engine::Image>()->raycast_target = false;
  Box("Bare", {700, 700, 100, 100});  // no component takes input

  // What is drawn last is hit first. At 210, 210 the panel, its child and the later sibling
  // overlap, and the sibling wins because it is drawn after the panel's whole branch. Glass lies
  // over the first three points but has raycast_target off.
  const std::pair<Vec2, const char*> cases[] = {
      {{120, 120}, "Panel"},          // glass lets the pointer through
      {{160, 160}, "PanelChild"},     // a child lies over its parent
      {{210, 210}, "LaterSibling"},   // a later sibling lies over the child
      {{550, 550}, "LaterSibling"},
      {{750, 750}, "Background"},     // an object with nothing to take input
      {{-1, 10}, "nothing"},          // off the canvas
      {{1080, 10}, "nothing"},        // right and bottom edges are outside
  };
  for (const auto& [point, expected] : cases) EXPECT_EQ(HitName(point), expected) << point.x << "," << point.y;
}

TEST_F(PointerTest, HiddenDisabledAndDestroyedObjectsTakeNothing) {
  Picture("Background", {0, 0, 1080, 1920});
  SceneObject* hidden = Picture("Hidden", {0, 0, 100, 100});
  hidden->SetActive(false);
  SceneObject* parent = Box("HiddenParent", {100, 0, 100, 100});
  Picture("UnderHiddenParent", {0, 0, 100, 100}, parent);
  parent->SetActive(false);
  SceneObject* disabled = Picture("DisabledImage", {200, 0, 100, 100});
  disabled->GetComponent<engine::Image>()->SetEnabled(false);
  SceneObject* doomed = Picture("Doomed", {300, 0, 100, 100});
  // No frame runs before the hits below, so an object must stop taking input as soon as Destroy is
  // called.
  world.Destroy(doomed);
  // One point inside each of the four squares. Expecting the background, and not merely a miss,
  // shows that the pointer passes through to what lies below.
  for (float x : {50.0f, 150.0f, 250.0f, 350.0f}) EXPECT_EQ(HitName({x, 50}), "Background") << x;
}

TEST_F(PointerTest, ScrollViewsClipTheirContentToTheViewport) {
  Picture("Background", {0, 0, 1080, 1920});
  SceneObject* view = Picture("View", {100, 100, 400, 400});
  SceneObject* content = Box("Content", {0, 0, 400, 1200}, view);
  Picture("Item0", {0, 0, 400, 300}, content);
  // On the canvas this is 100 + 600 = 700 to 1000, while the viewport ends at 500. The hit at y
  // 750 below would find this item if the viewport did not clip it.
  Picture("Item2", {0, 600, 400, 300}, content);  // below the viewport at first
  auto* scroll = view->AddComponent<engine::ScrollRect>();
  scroll->SetContent(content);

  EXPECT_EQ(HitName({300, 150}), "Item0");
  EXPECT_EQ(HitName({300, 450}), "View");        // the gap between items
  EXPECT_EQ(HitName({300, 750}), "Background");  // Item2 lies there, clipped away
  // The range is 1200 - 400 = 800, which takes Item2 from 700 to -100. Its part above the
  // viewport's top edge at 100 still takes no input.
  scroll->SetVerticalNormalizedPosition(0);      // scrolled to the bottom: moved up 800
  EXPECT_EQ(HitName({300, 150}), "Item2");       // now at -100 to 200
  EXPECT_EQ(HitName({300, 400}), "View");
  EXPECT_EQ(HitName({300, 50}), "Background");   // above the viewport
}

TEST_F(PointerTest, APressAndAReleaseOverTheButtonClickIt) {
  Control& c = MakeControl("Record", {100, 100, 200, 200});
  router.Down({150, 150});
  EXPECT_EQ(c.Count("down"), 1);
  EXPECT_TRUE(c.button->pressed());
  // The click belongs to the release; a press gives only the down event and the pressed look.
  EXPECT_EQ(c.Count("click"), 0);
  router.Move({160, 160});
  router.Up({160, 160});
  EXPECT_EQ(c.Count("up"), 1);
  EXPECT_EQ(c.Count("click"), 1);
  EXPECT_FALSE(c.button->pressed());
  EXPECT_FALSE(router.IsPressing());
}

// The object that got the down event also gets the up event, wherever the pointer is by then. Code
// that starts something on down can therefore count on being told to stop.
TEST_F(PointerTest, AReleaseOutsideTheButtonIsNoClickButStillAReleaseOfIt) {
  Picture("Background", {0, 0, 1080, 1920});
  Control& c = MakeControl("Record", {100, 100, 200, 200});
  router.Down({150, 150});
  router.Move({500, 500});
  EXPECT_FALSE(c.button->pressed()) << "the pressed look follows the pointer";
  router.Move({150, 150});
  EXPECT_TRUE(c.button->pressed());
  router.Up({500, 500});
  EXPECT_EQ(c.Count("down"), 1);
  EXPECT_EQ(c.Count("up"), 1);
  EXPECT_EQ(c.Count("click"), 0);
}

TEST_F(PointerTest, APressThatStartsElsewhereDoesNotClickTheButtonItEndsOn) {
  Picture("Background", {0, 0, 1080, 1920});
  Control& c = MakeControl("Record", {100, 100, 200, 200});
  // The press belongs to the background, so the button sees neither the release nor a click,
  // although the pointer ends on it.
  router.Down({500, 500});
  router.Up({150, 150});
  EXPECT_EQ(c.Count("down") + c.Count("up") + c.Count("click"), 0);
}

// The button gives the click and the trigger gives down and up, each subject to its own switch.
// With both off the control still takes the press, so nothing below may react.
TEST_F(PointerTest, ABlockedControlDeliversNothingAndHidesWhatLiesBelow) {
  Control& below = MakeControl("Below", {0, 0, 1080, 1920});
  struct Case {
    bool interactable, trigger_enabled;
    int downs, ups, clicks;
  };
  const Case cases[] = {
      {false, false, 0, 0, 0},  // blocked
      {true, false, 0, 0, 1},   // the button alone
      {false, true, 1, 1, 0},   // the trigger alone
      {true, true, 1, 1, 1},
  };
  for (const Case& k : cases) {
    Control& c = MakeControl("Record", {100, 100, 200, 200});
    c.button->SetInteractable(k.interactable);
    c.trigger->SetEnabled(k.trigger_enabled);
    router.Down({150, 150});
    // The pressed look depends on the button alone. It must be read before Up, which clears it.
    EXPECT_EQ(c.button->pressed(), k.interactable);
    router.Up({150, 150});
    EXPECT_EQ(c.Count("down"), k.downs);
    EXPECT_EQ(c.Count("up"), k.ups);
    EXPECT_EQ(c.Count("click"), k.clicks);
    // Takes this control out of play before the next case puts a new one in the same place.
    c.object->SetActive(false);
  }
  EXPECT_EQ(below.Count("down") + below.Count("up") + below.Count("click"), 0);
}

TEST_F(PointerTest, APressOnAnIconInsideAButtonGoesToTheButton) {
  Control& c = MakeControl("SoundButton", {100, 100, 200, 200});
  // The icon covers 150 to 250 on the canvas and takes input itself, so it is what the tap hits.
  // It has no handler, and the press goes up to the parent that has one.
  Picture("Icon", {50, 50, 100, 100}, c.object);
  router.Tap({200, 200});
  EXPECT_EQ(c.Count("down"), 1);
  EXPECT_EQ(c.Count("click"), 1);
}

TEST_F(PointerTest, DraggingAScrollViewScrollsItAndCancelsTheClick) {
  SceneObject* view = Picture("View", {0, 0, 1080, 1000});
  SceneObject* content = Box("Content", {0, 0, 1080, 3000}, view);
  Control& item = MakeControl("Item", {0, 0, 1080, 400}, content);
  auto* scroll = view->AddComponent<engine::ScrollRect>();
  scroll->SetContent(content);

  // The content exceeds the view by 3000 - 1000 = 2000, so a drag of 200 moves the normalized
  // position by 0.1. The drag is measured from this press point, including the first 10 units that
  // did not yet count as one.
  router.Down({500, 300});
  router.Move({500, 290});  // below the threshold: still a press
  EXPECT_TRUE(item.button->pressed());
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
  router.Move({500, 100});  // 200 up of a 2000 range
  EXPECT_FALSE(item.button->pressed());
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.9, 1e-5);
  // Far past the end the position stops at 0 and does not go negative.
  router.Move({500, -5000});
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);
  // Back at the height of the press the position is 1 again, because the overshoot is not carried
  // along. The pointer is also over the item again, and still no click may follow once a drag has
  // begun.
  router.Up({500, 300});  // the release point is the drag's last move
  EXPECT_EQ(item.Count("click"), 0);
  EXPECT_EQ(item.Count("up"), 1);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
}

TEST_F(PointerTest, TheWheelScrollsTheViewUnderThePointerWithinItsRange) {
  SceneObject* view = Picture("View", {0, 0, 1080, 1000});
  SceneObject* content = Box("Content", {0, 0, 1080, 2000}, view);
  auto* scroll = view->AddComponent<engine::ScrollRect>();
  scroll->SetContent(content);
  scroll->SetVerticalNormalizedPosition(0.5f);
  // The range is 2000 - 1000 = 1000 and one step moves the position by 0.1. Negative steps go
  // towards the bottom, positive ones towards the top.
  router.Wheel({500, 500}, -1);  // towards the bottom
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.4, 1e-5);
  router.Wheel({500, 500}, 20);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
  // The position is at 1, so a step of -1 that reached the view would show as 0.9.
  router.Wheel({500, 1500}, -1);  // not over the view
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);

  // With vertical scrolling off the wheel moves the view sideways. The range is 2080 - 1080 = 1000
  // again, so two steps take the position from 1 to 0.8.
  scroll->SetDirections(true, false);
  content->SetSize({2080, 1000});
  scroll->SetHorizontalNormalizedPosition(1);
  router.Wheel({500, 500}, 2);  // towards the left edge
  EXPECT_NEAR(scroll->normalizedPosition().x, 0.8, 1e-5);
}

TEST_F(PointerTest, ATapFocusesAnInputFieldAndUnfocusesTheOthers) {
  Picture("Background", {0, 0, 1080, 1920});
  SceneObject* a = Picture("Name", {0, 0, 1080, 200});
  auto* name = a->AddComponent<engine::InputField>();
  SceneObject* b = Picture("Message", {0, 300, 1080, 600});
  auto* message = b->AddComponent<engine::InputField>();
  message->SetMultiline(true);
  SceneObject* c = Picture("Locked", {0, 1000, 1080, 200});
  auto* locked = c->AddComponent<engine::InputField>();
  locked->SetInteractable(false);

  router.Tap({10, 10});
  EXPECT_TRUE(name->focused());
  EXPECT_EQ(router.focused(), name);
  EXPECT_TRUE(router.TypeText("olá"));
  router.Tap({10, 400});
  EXPECT_FALSE(name->focused());
  EXPECT_TRUE(message->focused());
  EXPECT_TRUE(router.TypeText("a\nb"));
  // A locked field does not get the focus, yet the tap still takes it from the field that had it.
  // Typing then has no target, and TypeText says so by returning false.
  router.Tap({10, 1100});
  EXPECT_FALSE(locked->focused());
  EXPECT_EQ(router.focused(), nullptr);
  EXPECT_FALSE(router.TypeText("lost"));

  router.Tap({10, 10});
  // Taking off a single byte would leave half a character and so invalid UTF-8 in the field.
  EXPECT_TRUE(router.Backspace());  // "á" is two bytes, one code point
  EXPECT_EQ(name->text(), "ol");
  router.Tap({10, 1500});
  EXPECT_FALSE(name->focused());
  // Unchanged by the text typed without a focus and by the editing of the other field.
  EXPECT_EQ(message->text(), "a\nb");
}

TEST_F(PointerTest, FieldsAddedOrRemovedBetweenTapsAreUnfocusedByTheNextTap) {
  Picture("Background", {0, 0, 1080, 1920});
  SceneObject* a = Picture("Name", {0, 0, 1080, 200});
  auto* name = a->AddComponent<engine::InputField>();
  router.Tap({10, 10});
  ASSERT_TRUE(name->focused());

  // A field that came after the last tap, focused by other means (the
  // keyboard), and one whose object went: the next tap elsewhere finds the
  // first and is not thrown by the second.
  SceneObject* b = Picture("Later", {0, 300, 1080, 200});
  auto* later = b->AddComponent<engine::InputField>();
  later->SetFocused(true);
  SceneObject* c = Picture("Gone", {0, 600, 1080, 200});
  c->AddComponent<engine::InputField>();
  // Made while Gone still exists, so that anything the router remembers about fields from a tap
  // can include it when its object is removed.
  router.Tap({10, 10});
  world.Destroy(c);
  // Destroy only marks the object; running a frame lets the removal take place before the next
  // tap.
  world.RunFrame();
  router.Tap({10, 1500});
  EXPECT_FALSE(name->focused());
  EXPECT_FALSE(later->focused());
  EXPECT_EQ(router.focused(), nullptr);
}

TEST_F(PointerTest, CancellingAPressReleasesItWithoutAClick) {
  Control& c = MakeControl("Record", {100, 100, 200, 200});
  router.Down({150, 150});
  // Ends the press with an up event but no click. The Up that follows finds nothing held, so the
  // count stays at one.
  router.Cancel();
  router.Up({150, 150});
  EXPECT_EQ(c.Count("down"), 1);
  EXPECT_EQ(c.Count("up"), 1);
  EXPECT_EQ(c.Count("click"), 0);
  EXPECT_FALSE(c.button->pressed());
}

TEST_F(PointerTest, AControlDestroyedWhileHeldIsForgotten) {
  engine::VirtualClock clock(1, 60);
  engine::FrameLoop loop(world, clock);
  Picture("Background", {0, 0, 1080, 1920});
  Control& c = MakeControl("Record", {100, 100, 200, 200});
  router.Down({150, 150});
  world.Destroy(c.object);
  // The step carries out the removal while the press is still open. From here on the control must
  // not be touched, so the checks ask only the router, which must have let go of the object.
  loop.Step();
  router.Up({150, 150});
  EXPECT_FALSE(router.IsPressing());
  EXPECT_EQ(router.pressed_object(), nullptr);
}

TEST_F(PointerTest, WindowPointsMapThroughTheLetterboxToTheCanvas) {
  Control& c = MakeControl("Corner", {0, 0, 100, 100});
  const engine::CanvasFit fit = engine::FitCanvas(600, 1000);  // bars of 18.75 px each side
  // Maps to x (10 - 18.75) * 1.92 = -16.8 and y 19.2. Only x is off the canvas, so a mapping that
  // left out the bar would hit the button.
  router.Tap(engine::ScreenToCanvas(fit, {10, 10}));             // in the bar
  EXPECT_EQ(c.Count("click"), 0);
  // The reverse of the mapping, worked out by hand for canvas point 40, 40, which lies inside the
  // 100 by 100 button.
  router.Tap(engine::ScreenToCanvas(fit, {18.75f + 40 * fit.scale, 40 * fit.scale}));
  EXPECT_EQ(c.Count("click"), 1);
}

}  // namespace
