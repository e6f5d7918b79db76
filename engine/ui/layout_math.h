#pragma once
// Canvas geometry: where scene objects sit on the reference canvas, and how
// the canvas fits a window.
//
// The canvas is 1080 x 1920 user-interface units, y pointing down. The
// world root's children are placed in the whole canvas (the root's own
// RectLayout is not used). Each object is placed in its parent's
// rectangle by its RectLayout; a scroll view's content is moved by the
// scroll position, a slider's handle sits at the slider's value.
#include <functional>

#include "engine/core/rect_layout.h"

namespace engine {

class SceneObject;

inline constexpr float kCanvasWidth = 1080;
inline constexpr float kCanvasHeight = 1920;

// Where an object is drawn: its own rectangle (unscaled units, `size`, with
// the pivot at `pivot` of it) mapped onto the canvas by the accumulated
// scale and rotation of it and its ancestors, about its pivot at `origin`.
struct Placement {
  Vec2 size{kCanvasWidth, kCanvasHeight};  // never negative
  Vec2 pivot{0, 0};                        // 0 to 1 of size
  Vec2 origin{0, 0};                       // canvas position of the pivot
  Vec2 scale{1, 1};                        // negative: mirrored
  float rotation = 0;                      // degrees clockwise

  // The canvas rectangle, ignoring rotation (a mirrored axis is
  // normalised: w and h are never negative).
  Rect Bounds() const;
  // A point of the own rectangle (0,0 its top-left corner, size its bottom
  // right) on the canvas, with rotation.
  Vec2 ToCanvas(Vec2 local) const;
};

// The whole canvas, as the world root's children see it.
Placement CanvasPlacement();

// Width and height of an object placed in a parent rectangle of
// `parent_size`: `size` when the anchors meet, else the stretched extent
// plus `size` (never negative).
Vec2 PlacedSize(const RectLayout& rect, Vec2 parent_size);

// `rect` placed in `parent`; `shift` moves its pivot in the parent's own
// units (a scroll offset). Rotation accumulates only when `with_rotation`.
Placement PlaceIn(const Placement& parent, const RectLayout& rect, Vec2 shift, bool with_rotation);

// The canvas placement of an active or inactive object (no rotation), as
// drawing and hit testing see it. The world root gives the whole canvas.
Placement WorldPlacement(const SceneObject& object);
// WorldPlacement(object).Bounds().
Rect WorldRect(const SceneObject& object);
// The object's own width and height in its own units.
Vec2 ObjectSize(const SceneObject& object);

struct UiNode {
  SceneObject* object = nullptr;
  Placement placement;
  Rect clip;                 // canvas area its drawing and hits are limited to
  int depth = 0;             // 1 for the root's children
  bool slider_fill = false;  // the fill object of an enabled slider
  bool slider_handle = false;
};

enum class WalkStep { Continue, SkipChildren };

// Visits every active object below `root` (root excluded) in drawing
// order: a parent before its children, earlier siblings before later ones.
// Children of an enabled scroll view are clipped to its rectangle. Objects
// being destroyed are skipped with their subtrees.
void WalkCanvas(SceneObject& root, bool with_rotation, const std::function<WalkStep(const UiNode&)>& visit);

// The canvas scaled uniformly to fit a window (letterboxed, centred).
struct CanvasFit {
  float scale = 1;     // window pixels per canvas unit, > 0
  float offset_x = 0;  // window position of the canvas' top-left corner
  float offset_y = 0;
};
// Sizes below 1 count as 1.
CanvasFit FitCanvas(int window_w, int window_h);
Vec2 ScreenToCanvas(const CanvasFit& fit, Vec2 screen);
Vec2 CanvasToScreen(const CanvasFit& fit, Vec2 canvas);
Rect CanvasToScreen(const CanvasFit& fit, const Rect& canvas);

// Overlap of two rectangles (w and h 0 when they do not overlap).
Rect Intersect(const Rect& a, const Rect& b);

}  // namespace engine
