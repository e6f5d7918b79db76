/*
 * Checks the arithmetic that turns anchors, pivots, sizes and scales into rectangles on a canvas
 * of 1080 by 1920 units, and the mapping between that canvas and a window. The tests build objects
 * in a World, ask WorldRect or WalkCanvas where they end up, and compare the answer with figures
 * worked out by hand. Those figures follow from the canvas size, so a change to it means reworking
 * them. Sliders and scroll views are covered too, because they move their children away from where
 * the layout alone would put them.
 */
#include "engine/ui/layout_math.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace {

using engine::CanvasFit;
using engine::SceneObject;
using engine::Rect;
using engine::RectLayout;
using engine::Vec2;

// The EXPECT form reports every side that is off instead of stopping at the first. The tolerance
// absorbs float rounding, and `what` tells which case of a table failed.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
  EXPECT_NEAR(actual.w, expected.w, 1e-3) << what;
  EXPECT_NEAR(actual.h, expected.h, 1e-3) << what;
}

// Anchors and pivot are fractions, of the parent and of the object itself. The size is added to
// the span between the anchors, so with equal anchors it is the whole size, and with anchors 0 and
// 1 a size of -40 gives 1080 - 40 = 1040.
RectLayout Anchored(Vec2 min, Vec2 max, Vec2 pivot, Vec2 position, Vec2 size, Vec2 scale = {1, 1}) {
  RectLayout r;
  r.anchor_min = min;
  r.anchor_max = max;
  r.pivot = pivot;
  r.position = position;
  r.size = size;
  r.scale = scale;
  return r;
}

TEST(LayoutMath, RootChildrenArePlacedInTheWholeReferenceCanvas) {
  struct Case {
    const char* what;
    RectLayout rect;
    Rect expected;
  };
  // The pivot is what lands on the anchor point plus the position. Centred: 540 - 100 / 2 = 490
  // and 960 - 50 / 2 = 935. Scaled: 100 wide times 2 is 200, half of it left of the pivot at 100,
  // so x is 0. Mirrored: the width runs left from 100 to 50, and the result is given as x 50 with
  // width 50.
  const Case cases[] = {
      {"centred, default pivot", Anchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}),
       {490, 935, 100, 50}},
      {"top-left anchor, top-left pivot, moved", Anchored({0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}),
       {10, 20, 100, 50}},
      {"bottom-right anchor, bottom-right pivot", Anchored({1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 50}),
       {980, 1870, 100, 50}},
      {"stretched over the canvas", Anchored({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}), {0, 0, 1080, 1920}},
      {"stretched, size added to the extent", Anchored({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}),
       {20, 20, 1040, 1880}},
      {"stretched across the top, fixed height", Anchored({0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 200}),
       {0, 10, 1080, 200}},
      {"scaled about its pivot", Anchored({0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, {100, 100}, {2, 0.5f}),
       {0, 75, 200, 50}},
      {"mirrored keeps a positive size", Anchored({0, 0}, {0, 0}, {0, 0}, {100, 0}, {50, 50}, {-1, 1}),
       {50, 0, 50, 50}},
      {"shrunk below nothing stays empty", Anchored({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2000, 0}),
       {540, 0, 0, 1920}},
  };
  engine::World world;
  for (const Case& c : cases) {
    // Objects of earlier cases stay in the world; siblings do not affect each other's rectangle.
    SceneObject* o = world.CreateObject(c.what);
    o->SetRect(c.rect);
    ExpectRect(engine::WorldRect(*o), c.expected, c.what);
  }
}

TEST(LayoutMath, ChildrenArePlacedInTheirParentsRectangleAndScaledWithIt) {
  engine::World world;
  SceneObject* parent = world.CreateObject("Parent");
  parent->SetRect(Anchored({0, 0}, {0, 0}, {0, 0}, {100, 200}, {400, 300}));
  SceneObject* child = world.CreateObject("Child", parent);
  child->SetRect(Anchored({1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 40}));
  // Measured from the parent's far corner: 400 - 10 - 50 = 340 across and 300 - 10 - 40 = 250
  // down, added to the parent's origin at 100, 200.
  ExpectRect(engine::WorldRect(*child), {440, 450, 50, 40}, "inside the parent's bottom-right corner");

  // Doubling the parent about its top-left pivot doubles the child's offset
  // and size within it.
  parent->SetScale({2, 2});
  ExpectRect(engine::WorldRect(*child), {100 + 2 * 340, 200 + 2 * 250, 100, 80}, "scaled with the parent");
  // ObjectSize is the size before any scaling, so it stays 50 while the rectangle on the canvas is
  // 100 wide.
  EXPECT_FLOAT_EQ(engine::ObjectSize(*child).x, 50);
}

TEST(LayoutMath, RotationMovesChildrenWhenDrawingButNotTheirRectangle) {
  engine::World world;
  SceneObject* parent = world.CreateObject("Spinner");
  parent->SetRect(Anchored({0, 0}, {0, 0}, {0.5f, 0.5f}, {500, 500}, {200, 200}));
  parent->SetRotation(90);
  SceneObject* arm = world.CreateObject("Arm", parent);
  // The arm's pivot lies 100 to the right of the spinner's centre, at 600, 500 before any turn.
  // Its 10 by 10 box therefore starts at 595, 495.
  arm->SetRect(Anchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0}, {10, 10}));

  ExpectRect(engine::WorldRect(*arm), {595, 495, 10, 10}, "hit testing ignores rotation");
  // Starts at zero so that a walk that never reaches the arm fails the checks below, instead of
  // skipping them unnoticed.
  Vec2 drawn{};
  engine::WalkCanvas(world.root(), true, [&](const engine::UiNode& n) {
    if (n.object == arm) {
      drawn = n.placement.origin;
      // The arm has no rotation of its own; the 90 degrees come from its parent.
      EXPECT_FLOAT_EQ(n.placement.rotation, 90);
    }
    return engine::WalkStep::Continue;
  });
  // A quarter turn clockwise takes the arm from the right of the pivot to
  // below it (y points down).
  EXPECT_NEAR(drawn.x, 500, 1e-3);
  EXPECT_NEAR(drawn.y, 600, 1e-3);
}

TEST(LayoutMath, ScrollPositionMovesTheContentWithinTheViewport) {
  engine::World world;
  SceneObject* view = world.CreateObject("View");
  view->SetRect(Anchored({0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 500}));
  SceneObject* content = world.CreateObject("Content", view);
  content->SetRect(Anchored({0, 0}, {0, 0}, {0, 0}, {0, 0}, {1000, 1500}));
  auto* scroll = view->AddComponent<engine::ScrollRect>();
  scroll->SetContent(content);
  // The content exceeds the view by 1000 - 400 = 600 across and 1500 - 500 = 1000 down. A
  // normalized position picks a point in that range, with x 0 at the left but y 1 at the top.
  scroll->SetDirections(true, true);

  struct Case {
    Vec2 position;
    Vec2 top_left;
  };
  const Case cases[] = {
      {{0, 1}, {100, 100}},                 // left edge, top: as placed
      {{0, 0}, {100, 100 - 1000}},          // bottom: moved up by content - viewport
      {{1, 0.5f}, {100 - 600, 100 - 500}},  // right edge, half way
  };
  for (const Case& c : cases) {
    scroll->SetNormalizedPosition(c.position);
    const Rect r = engine::WorldRect(*content);
    EXPECT_NEAR(r.x, c.top_left.x, 1e-3) << c.position.x << "," << c.position.y;
    EXPECT_NEAR(r.y, c.top_left.y, 1e-3) << c.position.x << "," << c.position.y;
  }

  scroll->SetDirections(false, true);  // an axis that does not scroll stays put
  scroll->SetNormalizedPosition({1, 1});
  EXPECT_NEAR(engine::WorldRect(*content).x, 100, 1e-3);

  content->SetSize({100, 100});  // content smaller than the view
  scroll->SetNormalizedPosition({0, 0});
  // There is no range to scroll here, so even the bottom position leaves the content at the view's
  // own top.
  EXPECT_NEAR(engine::WorldRect(*content).y, 100, 1e-3);
}

TEST(LayoutMath, WalkVisitsActiveObjectsInDrawingOrderWithScrollClipping) {
  engine::World world;
  SceneObject* a = world.CreateObject("A");
  world.CreateObject("A1", a);
  SceneObject* hidden = world.CreateObject("Hidden", a);
  world.CreateObject("UnderHidden", hidden);
  hidden->SetActive(false);
  SceneObject* view = world.CreateObject("View");
  view->SetRect(Anchored({0, 0}, {0, 0}, {0, 0}, {10, 20}, {300, 400}));
  view->AddComponent<engine::ScrollRect>();
  world.CreateObject("Item", view);
  SceneObject* doomed = world.CreateObject("Doomed");
  // No frame runs after Destroy, so the walk has to skip an object that is only marked for
  // removal.
  world.Destroy(doomed);

  std::vector<std::string> order;
  std::map<std::string, Rect> clips;
  std::map<std::string, int> depths;
  engine::WalkCanvas(world.root(), false, [&](const engine::UiNode& n) {
    order.push_back(n.object->name());
    clips[n.object->name()] = n.clip;
    depths[n.object->name()] = n.depth;
    return engine::WalkStep::Continue;
  });
  // A parent comes before its children, and a whole branch before the next sibling. An inactive
  // object hides its branch, and the root itself is not reported, which is why depth starts at 1
  // below.
  EXPECT_EQ(order, (std::vector<std::string>{"A", "A1", "View", "Item"}));
  ExpectRect(clips["View"], {0, 0, 1080, 1920}, "the view itself is not clipped by itself");
  ExpectRect(clips["Item"], {10, 20, 300, 400}, "its children are");
  EXPECT_EQ(depths["A"], 1);
  EXPECT_EQ(depths["A1"], 2);
}

TEST(LayoutMath, SliderHandleSitsAtTheValueAlongTheTrack) {
  engine::World world;
  SceneObject* bar = world.CreateObject("Bar");
  bar->SetRect(Anchored({0, 0}, {0, 0}, {0, 0}, {100, 100}, {800, 40}));
  SceneObject* knob = world.CreateObject("Knob", bar);
  knob->SetSize({60, 60});
  auto* slider = bar->AddComponent<engine::Slider>();
  slider->SetHandle(knob);
  slider->SetRange(0, 10);
  slider->SetValue(2.5f);
  // 2.5 of 10 is a quarter of the 800 long track, so the knob's centre is at 100 + 200; half its
  // width of 60 is then taken off. Across the track it is centred on 100 + 40 / 2 = 120.
  ExpectRect(engine::WorldRect(*knob), {100 + 200 - 30, 120 - 30, 60, 60}, "a quarter along");
  slider->SetValue(99);
  ExpectRect(engine::WorldRect(*knob), {100 + 800 - 30, 120 - 30, 60, 60}, "clamped to the end");
}

TEST(LayoutMath, CanvasFitsTheWindowUniformlyAndCentred) {
  struct Case {
    int w, h;
    CanvasFit expected;
  };
  // The scale is the smaller of w / 1080 and h / 1920, and the space left over is split evenly.
  // For 600 by 1000 that is 1000 / 1920, a picture 562.5 wide and (600 - 562.5) / 2 = 18.75 on
  // each side.
  const Case cases[] = {
      {540, 960, {0.5f, 0, 0}},                // same shape
      {600, 1000, {1000 / 1920.0f, 18.75f, 0}},  // wider: bars left and right
      {540, 1200, {0.5f, 0, 120}},             // taller: bars above and below
      {1920, 1080, {0.5625f, 656.25f, 0}},     // landscape
      {0, -5, {1 / 1920.0f, 0.21875f, 0}},      // degenerate sizes count as 1
  };
  for (const Case& c : cases) {
    const CanvasFit fit = engine::FitCanvas(c.w, c.h);
    // Tighter than the offsets, because 1 / 1920 is about 0.0005 and a tolerance of 1e-3 would
    // accept a scale of zero.
    EXPECT_NEAR(fit.scale, c.expected.scale, 1e-6) << c.w << "x" << c.h;
    EXPECT_NEAR(fit.offset_x, c.expected.offset_x, 1e-3) << c.w << "x" << c.h;
    EXPECT_NEAR(fit.offset_y, c.expected.offset_y, 1e-3) << c.w << "x" << c.h;
  }
}

TEST(LayoutMath, ScreenPointsInTheLetterboxFallOutsideTheCanvas) {
  const CanvasFit fit = engine::FitCanvas(600, 1000);
  const Vec2 corner = engine::ScreenToCanvas(fit, {18.75f, 0});
  EXPECT_NEAR(corner.x, 0, 1e-3);
  EXPECT_NEAR(corner.y, 0, 1e-3);
  const Vec2 centre = engine::ScreenToCanvas(fit, {300, 500});
  EXPECT_NEAR(centre.x, 540, 1e-2);
  EXPECT_NEAR(centre.y, 960, 1e-2);
  // Points in the bars are not clamped to the edge: (5 - 18.75) * 1.92 = -26.4. That lets a caller
  // tell them from points on the canvas.
  EXPECT_LT(engine::ScreenToCanvas(fit, {5, 500}).x, 0);
  EXPECT_GT(engine::ScreenToCanvas(fit, {595, 500}).x, 1080);
  const Vec2 back = engine::CanvasToScreen(fit, engine::ScreenToCanvas(fit, {123, 456}));
  EXPECT_NEAR(back.x, 123, 1e-3);
  EXPECT_NEAR(back.y, 456, 1e-3);
}

}  // namespace
