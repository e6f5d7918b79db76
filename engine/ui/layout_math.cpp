/*
 * Computes where scene objects lie on the canvas by carrying a Placement from the root down, each
 * step combining a parent's Placement with a child's RectLayout. PlaceIn is the plain step;
 * PlaceContext adds what enabled scroll views and sliders do to objects further down. WalkCanvas
 * uses it for a whole tree and WorldPlacement for a single chain of ancestors, and both must Push
 * an object after placing it and before placing its children. The fit functions at the end stand
 * apart and convert between window pixels and canvas units.
 */
#include "engine/ui/layout_math.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/ui/widgets.h"

namespace engine {

Rect Placement::Bounds() const {
  // A negative scale swaps the two edges: origin.x 100, pivot.x 0.5, size.x 40 and scale.x -1 give
  // x0 = 120 and x1 = 80, returned as x 80 and w 40.
  const float x0 = origin.x - pivot.x * size.x * scale.x;
  const float x1 = origin.x + (1 - pivot.x) * size.x * scale.x;
  const float y0 = origin.y - pivot.y * size.y * scale.y;
  const float y1 = origin.y + (1 - pivot.y) * size.y * scale.y;
  return {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
}

Vec2 Placement::ToCanvas(Vec2 local) const {
  const float dx = (local.x - pivot.x * size.x) * scale.x;
  const float dy = (local.y - pivot.y * size.y) * scale.y;
  if (rotation == 0) return {origin.x + dx, origin.y + dy};
  // y points down, so this turns clockwise on screen.
  const float rad = rotation * 3.14159265358979f / 180.0f;
  const float c = std::cos(rad), s = std::sin(rad);
  return {origin.x + dx * c - dy * s, origin.y + dx * s + dy * c};
}

Placement CanvasPlacement() { return Placement{}; }

Vec2 PlacedSize(const RectLayout& rect, Vec2 parent_size) {
  // Anchors 0 and 1 in a parent 300 wide with size.x -20 give 280; with equal anchors the first
  // term is 0 and size.x is the width itself.
  const float w = (rect.anchor_max.x - rect.anchor_min.x) * parent_size.x + rect.size.x;
  const float h = (rect.anchor_max.y - rect.anchor_min.y) * parent_size.y + rect.size.y;
  return {std::max(0.0f, w), std::max(0.0f, h)};
}

Placement PlaceIn(const Placement& parent, const RectLayout& rect, Vec2 shift, bool with_rotation) {
  const Vec2 ps = parent.size;
  const float min_x = rect.anchor_min.x * ps.x, max_x = rect.anchor_max.x * ps.x;
  const float min_y = rect.anchor_min.y * ps.y, max_y = rect.anchor_max.y * ps.y;
  // The pivot sits between the anchors in proportion: anchors 0 and 1 in a parent 200 wide, with
  // pivot.x 0.5 and position.x 10, put it at 110.
  const Vec2 pivot_in_parent{min_x + (max_x - min_x) * rect.pivot.x + rect.position.x + shift.x,
                             min_y + (max_y - min_y) * rect.pivot.y + rect.position.y + shift.y};
  Placement p;
  p.size = PlacedSize(rect, ps);
  p.pivot = rect.pivot;
  p.origin = parent.ToCanvas(pivot_in_parent);
  p.scale = {parent.scale.x * rect.scale.x, parent.scale.y * rect.scale.y};
  // Rotation is dropped at each level, not at the end, because a rotated parent would also move
  // the origins of its children.
  p.rotation = with_rotation ? parent.rotation + rect.rotation : 0;
  return p;
}

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

namespace {

// What ancestors impose on their descendants' placement: scroll views move
// their content, sliders place their handle.
class PlaceContext {
public:
  Placement Place(const SceneObject& child, const Placement& parent, bool with_rotation, UiNode* node) {
    Vec2 shift{};
    for (const Scroll& s : scrolls_)
      if (s.content == &child) {
        // The content is sized against its direct parent, which may be an object between it and
        // the scroll view, while the viewport is the scroll view's own size. Content no larger
        // than the viewport has range 0 and stays put.
        const Vec2 content = PlacedSize(child.rect(), parent.size);
        const float range_x = std::max(0.0f, content.x - s.viewport.x);
        const float range_y = std::max(0.0f, content.y - s.viewport.y);
        if (s.horizontal) shift.x = -std::clamp(s.position.x, 0.0f, 1.0f) * range_x;
        // Vertical positions count from the bottom: with content 1000 high in a view 400 high the
        // range is 600, so position 1 shifts by 0 and position 0.25 by -450.
        if (s.vertical) shift.y = -(1 - std::clamp(s.position.y, 0.0f, 1.0f)) * range_y;
      }
    Placement p = PlaceIn(parent, child.rect(), shift, with_rotation);
    for (const SliderFrame& s : sliders_) {
      if (s.handle == &child) {
        // Replaces the origin PlaceIn worked out but keeps the handle's size and scale. For a
        // slider 200 wide at t 0.25 the handle's pivot lands at local x 50, halfway down the
        // slider.
        p.origin = s.placement.ToCanvas({s.t * s.placement.size.x, s.placement.size.y / 2});
        if (node) node->slider_handle = true;
      }
      if (s.fill == &child && node) node->slider_fill = true;
    }
    return p;
  }

  // Registers what `object` imposes on its subtree; returns a mark for Pop.
  // `clips`, when given, says whether it clips its children (an enabled
  // scroll view).
  std::pair<std::size_t, std::size_t> Push(const SceneObject& object, const Placement& placement,
                                           bool* clips = nullptr) {
    // Taken before anything is added, so that Pop cuts off exactly the entries of this object.
    const auto mark = std::make_pair(scrolls_.size(), sliders_.size());
    for (const auto& c : object.components()) {
      if (!c->enabled()) continue;
      if (const auto* scroll = dynamic_cast<const ScrollRect*>(c.get())) {
        // Set before the content is looked at: a scroll view without content still clips its
        // children.
        if (clips) *clips = true;
        if (const SceneObject* content = scroll->content())
          scrolls_.push_back({content, placement.size, scroll->normalizedPosition(), scroll->horizontal(), scroll->vertical()});
      } else if (const auto* slider = dynamic_cast<const Slider*>(c.get())) {
        const float t = std::clamp(slider->normalized(), 0.0f, 1.0f);
        sliders_.push_back({slider->fill(), slider->handle(), placement, std::isfinite(t) ? t : 0});
      }
    }
    return mark;
  }
  void Pop(std::pair<std::size_t, std::size_t> mark) {
    scrolls_.resize(mark.first);
    sliders_.resize(mark.second);
  }

private:
  // The object pointers are not owned; they are only compared with the child being placed.
  struct Scroll {
    const SceneObject* content;
    Vec2 viewport;
    Vec2 position;
    bool horizontal;
    bool vertical;
  };
  struct SliderFrame {
    const SceneObject* fill;
    const SceneObject* handle;
    Placement placement;
    float t;
  };
  std::vector<Scroll> scrolls_;
  std::vector<SliderFrame> sliders_;
};

const Rect kCanvasRect{0, 0, kCanvasWidth, kCanvasHeight};

struct Walker {
  bool with_rotation;
  const std::function<WalkStep(const UiNode&)>& visit;
  PlaceContext context;

  void Children(const SceneObject& parent, const Placement& placement, const Rect& clip, int depth) {
    // The size is read again on each round, so children that `visit` appends to this parent are
    // reached too.
    for (std::size_t i = 0; i < parent.children().size(); ++i) {
      SceneObject* child = parent.children()[i].get();
      if (!child->activeSelf() || child->IsDestroying()) continue;
      UiNode node;
      node.object = child;
      node.depth = depth;
      node.clip = clip;
      node.placement = context.Place(*child, placement, with_rotation, &node);
      if (visit(node) == WalkStep::SkipChildren || child->childCount() == 0) continue;
      bool clips = false;
      const auto mark = context.Push(*child, node.placement, &clips);
      // The clip can only shrink on the way down. A scroll view's own node keeps the outer clip,
      // and Bounds leaves rotation out even when the walk includes it.
      Children(*child, node.placement, clips ? Intersect(clip, node.placement.Bounds()) : clip, depth + 1);
      context.Pop(mark);
    }
  }
};

}  // namespace

void WalkCanvas(SceneObject& root, bool with_rotation, const std::function<WalkStep(const UiNode&)>& visit) {
  Walker walker{with_rotation, visit, {}};
  if (!root.activeSelf()) return;
  walker.Children(root, CanvasPlacement(), kCanvasRect, 1);
}

Placement WorldPlacement(const SceneObject& object) {
  std::vector<const SceneObject*> chain;
  for (const SceneObject* o = &object; o->parent(); o = o->parent()) chain.push_back(o);
  PlaceContext context;
  Placement placement = CanvasPlacement();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    placement = context.Place(**it, placement, false, nullptr);
    // No Pop is needed, as the context serves this one chain and is then dropped.
    context.Push(**it, placement);
  }
  return placement;
}

Rect WorldRect(const SceneObject& object) { return WorldPlacement(object).Bounds(); }

Vec2 ObjectSize(const SceneObject& object) {
  if (!object.parent()) return CanvasPlacement().size;
  return PlacedSize(object.rect(), ObjectSize(*object.parent()));
}

CanvasFit FitCanvas(int window_w, int window_h) {
  const float w = static_cast<float>(std::max(1, window_w));
  const float h = static_cast<float>(std::max(1, window_h));
  CanvasFit fit;
  // The tighter axis decides: a 540 x 1200 window gives min(0.5, 0.625) = 0.5, so the canvas takes
  // 540 x 960 and offset_y is 120.
  fit.scale = std::min(w / kCanvasWidth, h / kCanvasHeight);
  fit.offset_x = (w - kCanvasWidth * fit.scale) / 2;
  fit.offset_y = (h - kCanvasHeight * fit.scale) / 2;
  return fit;
}

// Points in the bars beside the canvas give coordinates outside it: with scale 0.5 and offset_y
// 120, screen y 0 becomes -240.
Vec2 ScreenToCanvas(const CanvasFit& fit, Vec2 screen) {
  return {(screen.x - fit.offset_x) / fit.scale, (screen.y - fit.offset_y) / fit.scale};
}

Vec2 CanvasToScreen(const CanvasFit& fit, Vec2 canvas) {
  return {fit.offset_x + canvas.x * fit.scale, fit.offset_y + canvas.y * fit.scale};
}

Rect CanvasToScreen(const CanvasFit& fit, const Rect& canvas) {
  return {fit.offset_x + canvas.x * fit.scale, fit.offset_y + canvas.y * fit.scale, canvas.w * fit.scale,
          canvas.h * fit.scale};
}

}  // namespace engine
