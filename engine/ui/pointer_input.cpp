/*
 * Turns pointer positions into calls on buttons, triggers, fields and scroll views. HitTest finds
 * the topmost object, and PressHandler and ScrollOwner climb from it separately, so one press can
 * hold both a button and the scroll view around it. PointerRouter stores what it found in Down;
 * Move, Up and Cancel act on those references, and dragging_ decides between scrolling and
 * clicking. Text focus is separate from the press and outlasts the release.
 */
#include "engine/ui/pointer_input.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/widgets.h"

namespace engine {

bool TakesPointerInput(const SceneObject& object) {
  for (const auto& c : object.components()) {
    if (!c->enabled()) continue;
    const Component* p = c.get();
    if (const auto* image = dynamic_cast<const Image*>(p)) {
      // An image that is no target does not end the search: a Button on the same object can still
      // take the input.
      if (image->raycast_target) return true;
    } else if (dynamic_cast<const Button*>(p) || dynamic_cast<const EventTrigger*>(p) ||
               dynamic_cast<const InputField*>(p) || dynamic_cast<const ScrollRect*>(p)) {
      return true;
    }
  }
  return false;
}

SceneObject* HitTest(SceneObject& root, Vec2 point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return nullptr;
  SceneObject* top = nullptr;
  WalkCanvas(root, false, [&](const UiNode& node) {
    // Nothing below a clip that misses the point can be hit.
    if (!node.clip.Contains(point)) return WalkStep::SkipChildren;
    // The walk follows drawing order, so a later match lies over the earlier one and replaces it.
    // A miss does not skip the children, which may reach outside their parent's rectangle.
    if (node.placement.Bounds().Contains(point) && TakesPointerInput(*node.object)) top = node.object;
    return WalkStep::Continue;
  });
  return top;
}

SceneObject* PressHandler(SceneObject* hit) {
  // Stops before the object without a parent, so the root itself never handles a press.
  for (SceneObject* o = hit; o && o->parent(); o = o->parent())
    for (const auto& c : o->components()) {
      if (!c->enabled()) continue;
      const Component* p = c.get();
      if (dynamic_cast<const Button*>(p) || dynamic_cast<const EventTrigger*>(p) ||
          dynamic_cast<const InputField*>(p))
        return o;
    }
  return nullptr;
}

namespace {

ScrollRect* ScrollOwner(SceneObject* hit) {
  for (SceneObject* o = hit; o && o->parent(); o = o->parent())
    if (ScrollRect* s = EnabledIn<ScrollRect>(o)) return s;
  return nullptr;
}

bool Finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

void ScrollBy(ScrollRect& scroll, Vec2 delta) {
  const SceneObject* content = scroll.content();
  if (!content || !Finite(delta)) return;
  const Placement viewport = WorldPlacement(scroll.sceneObject());
  const Vec2 content_size = ObjectSize(*content);
  const float range_x = content_size.x - viewport.size.x;
  const float range_y = content_size.y - viewport.size.y;
  // Pointer movement is in canvas units; the ranges are in the view's own.
  if (scroll.horizontal() && range_x > 0 && viewport.scale.x != 0)
    scroll.SetHorizontalNormalizedPosition(scroll.normalizedPosition().x - delta.x / viewport.scale.x / range_x);
  // Moving down raises the position towards 1, the top: a delta of 30 in a view of scale 0.5 with
  // range 600 adds 30 / 0.5 / 600 = 0.1. The checks on range and scale keep both divisors from
  // being 0.
  if (scroll.vertical() && range_y > 0 && viewport.scale.y != 0)
    scroll.SetVerticalNormalizedPosition(scroll.normalizedPosition().y + delta.y / viewport.scale.y / range_y);
}

PointerRouter::PointerRouter(SceneObject& root) : root_(root) {}

void PointerRouter::Down(Vec2 point) {
  if (down_ || !Finite(point)) return;
  SceneObject* hit = HitTest(root_, point);
  SceneObject* handler = PressHandler(hit);
  down_ = true;
  dragging_ = false;
  down_point_ = last_point_ = point;
  press_.Reset(handler);
  button_.Reset(EnabledIn<Button>(handler));
  trigger_.Reset(EnabledIn<EventTrigger>(handler));
  // Searched from the hit object, not from the handler, so a press on a plain image inside a
  // scroll view can drag it too.
  drag_.Reset(ScrollOwner(hit));

  InputField* field = EnabledIn<InputField>(handler);
  FocusField(field);
  if (Button* b = button_.Get()) b->SetPressed(b->interactable());
  // Comes last, when the press is fully recorded, so a handler that asks the router already sees
  // it as held.
  if (EventTrigger* t = trigger_.Get()) t->PointerDown();
}

void PointerRouter::Move(Vec2 point) {
  if (!down_ || !Finite(point)) return;
  // Without a scroll view the press never becomes a drag, so it can still click after moving any
  // distance and coming back.
  if (!dragging_ && drag_) {
    const float dx = point.x - down_point_.x, dy = point.y - down_point_.y;
    if (std::sqrt(dx * dx + dy * dy) >= drag_threshold) {
      dragging_ = true;
      // Makes the first scroll step cover the way to the threshold as well: pressed at y 100 and
      // now at 125, the content moves by 25.
      last_point_ = down_point_;
      if (Button* b = button_.Get()) b->SetPressed(false);
    }
  }
  if (dragging_) {
    if (ScrollRect* s = drag_.Get()) ScrollBy(*s, {point.x - last_point_.x, point.y - last_point_.y});
  } else if (Button* b = button_.Get()) {
    b->SetPressed(b->interactable() && press_ && PressHandler(HitTest(root_, point)) == press_.Get());
  }
  last_point_ = point;
}

void PointerRouter::Up(Vec2 point) {
  if (!down_ || !Finite(point)) return;
  // Applies the last stretch of movement first, so a Down followed directly by a distant Up counts
  // as a drag over a scroll view and does not click.
  Move(point);
  down_ = false;
  Button* button = button_.Get();
  if (button) button->SetPressed(false);
  if (EventTrigger* t = trigger_.Get()) t->PointerUp();
  // The release handler may have destroyed or hidden the button.
  button = button_.Get();
  // Tests the tree as PointerUp left it. press_ is checked because a vanished object and a hit on
  // nothing would both be nullptr and compare equal.
  if (button && !dragging_ && press_ && PressHandler(HitTest(root_, point)) == press_.Get()) button->Click();
  press_.Reset();
  button_.Reset();
  trigger_.Reset();
  drag_.Reset();
  dragging_ = false;
}

void PointerRouter::Cancel() {
  if (!down_) return;
  down_ = false;
  if (Button* b = button_.Get()) b->SetPressed(false);
  if (EventTrigger* t = trigger_.Get()) t->PointerUp();
  press_.Reset();
  button_.Reset();
  trigger_.Reset();
  drag_.Reset();
  dragging_ = false;
}

void PointerRouter::Wheel(Vec2 point, float notches) {
  if (!Finite(point) || !std::isfinite(notches) || notches == 0) return;
  ScrollRect* scroll = ScrollOwner(HitTest(root_, point));
  if (!scroll) return;
  const float amount = notches * wheel_step;
  if (scroll->vertical())
    ScrollBy(*scroll, {0, amount});
  else
    ScrollBy(*scroll, {amount, 0});
}

void PointerRouter::FocusField(InputField* field) {
  // A field that is not interactable counts as none, so passing it still takes focus from the
  // others.
  if (field && !field->interactable()) field = nullptr;
  // The tree's fields, looked up again only when its shape changed: a walk
  // of every object at each press costs a frame with thousands of tiles.
  if (const std::uint64_t version = root_.world().structure_version(); version != fields_version_) {
    std::vector<InputField*> found;
    root_.GetComponentsInChildren<InputField>(found, true);
    fields_.assign(found.begin(), found.end());
    fields_version_ = version;
  }
  // The old field loses focus before the new one gains it; fields destroyed since the lookup are
  // skipped.
  for (const Ref<InputField>& f : fields_)
    if (f && f.Get() != field) f->SetFocused(false);
  if (field) field->SetFocused(true);
  focus_.Reset(field);
}

InputField* PointerRouter::focused() const {
  InputField* f = focus_.Get();
  return f && f->focused() && f->interactable() && f->isActiveAndEnabled() ? f : nullptr;
}

bool PointerRouter::TypeText(std::string_view utf8) {
  InputField* f = focused();
  return f && f->Type(utf8);
}

bool PointerRouter::Backspace() {
  InputField* f = focused();
  if (!f) return false;
  if (f->text().empty()) return true;
  // Steps back over UTF-8 continuation bytes to the start of the last code point: for a text
  // ending in C3 A9, cut moves from A9 to C3 and both bytes go.
  std::size_t cut = f->text().size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(f->text()[cut]) & 0xC0) == 0x80) --cut;
  f->SetText(f->text().substr(0, cut));
  return true;
}

void PointerRouter::Unfocus() { FocusField(nullptr); }

}  // namespace engine
