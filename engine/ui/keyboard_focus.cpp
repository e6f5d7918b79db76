/*
 * Turns navigation keys into focus moves, presses, slider steps and scrolling. CollectLayer walks
 * the canvas to find the topmost layer and its controls; Controls sorts them for Tab, and Validate
 * uses them to drop a stale focus. KeyDown validates first, then handles the key itself or hands
 * it to Press or Arrow. A press lives in held_key_, held_button_ and held_trigger_ until KeyUp or
 * Cancel ends it, independently of the focus. SetFocus also keeps the pointer router's input field
 * in step with the keyboard focus.
 */
#include "engine/ui/keyboard_focus.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/base/log.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/widgets.h"

namespace engine {
namespace {

bool IsControl(SceneObject& object) {
  Button* button = EnabledIn<Button>(&object);
  if (button && button->interactable()) return true;
  if (auto* slider = EnabledIn<Slider>(&object); slider && slider->interactable) return true;
  if (auto* field = EnabledIn<InputField>(&object); field && field->interactable()) return true;
  // A trigger of a blocked button delivers nothing worth a stop.
  return EnabledIn<EventTrigger>(&object) && (!button || button->interactable());
}

ScrollRect* ScrollOwner(SceneObject* object) {
  // The search starts at the parent, so a scroll view is not its own owner, and it ends before the
  // root, which is not tested.
  for (SceneObject* o = object ? object->parent() : nullptr; o && o->parent(); o = o->parent())
    if (ScrollRect* s = EnabledIn<ScrollRect>(o)) return s;
  return nullptr;
}

bool NonEmpty(const Rect& r) { return r.w > 0 && r.h > 0; }

bool CoversCanvas(const Rect& r) {
  // Half a unit of tolerance: a rectangle starting at x = 0.4 still covers the canvas, one
  // starting at 0.6 does not.
  constexpr float kSlack = 0.5f;
  return r.x <= kSlack && r.y <= kSlack && r.x + r.w >= kCanvasWidth - kSlack && r.y + r.h >= kCanvasHeight - kSlack;
}

struct Candidate {
  SceneObject* object;
  Rect rect;
};

// The topmost layer's start and its controls in drawing order.
SceneObject* CollectLayer(SceneObject& root, std::vector<Candidate>* controls) {
  const Rect canvas{0, 0, kCanvasWidth, kCanvasHeight};
  SceneObject* layer = nullptr;
  std::vector<Candidate> found;
  WalkCanvas(root, false, [&](const UiNode& node) {
    const Rect bounds = node.placement.Bounds();
    if (CoversCanvas(Intersect(bounds, node.clip)) && TakesPointerInput(*node.object)) {
      // Nothing drawn before it can be reached.
      found.clear();
      layer = node.object;
    }
    // Tested after the clear above, so a layer that is a control itself is the first entry of its
    // own list.
    if (!IsControl(*node.object)) return WalkStep::Continue;
    // Rows of a list scrolled out of its view are stops still: taking the
    // focus scrolls them in.
    const bool shown = ScrollOwner(node.object) ? NonEmpty(Intersect(node.clip, canvas))
                                                : NonEmpty(Intersect(Intersect(bounds, node.clip), canvas));
    if (shown) found.push_back({node.object, bounds});
    // A layer that is a control itself (a full-screen advertisement whose
    // every tap is its click) still lets the controls on it be reached: its
    // close button does something else than it does.
    return node.object == layer ? WalkStep::Continue : WalkStep::SkipChildren;
  });
  // Layer() passes nullptr because it needs the layer alone.
  if (controls) *controls = std::move(found);
  return layer;
}

// Sorts by vertical centre, cuts the result into rows, then sorts each row by x. Stable sorts keep
// drawing order on ties. If the first item has y = 100 and h = 40, its row reaches 140: a centre
// at 135 joins it, one at 145 opens a new row. Comparing with the row's first item, not the
// previous one, stops a staircase of controls from chaining into a single row.
void SortReadingOrder(std::vector<Candidate>& items) {
  auto centre_y = [](const Candidate& c) { return c.rect.y + c.rect.h / 2; };
  std::stable_sort(items.begin(), items.end(),
                   [&](const Candidate& a, const Candidate& b) { return centre_y(a) < centre_y(b); });
  auto row_start = items.begin();
  while (row_start != items.end()) {
    const Rect first = row_start->rect;
    auto row_end = row_start + 1;
    while (row_end != items.end() && centre_y(*row_end) <= first.y + first.h) ++row_end;
    std::stable_sort(row_start, row_end, [](const Candidate& a, const Candidate& b) { return a.rect.x < b.rect.x; });
    row_start = row_end;
  }
}

// Scrolls the smallest distance that shows `rect` whole in the view (its
// top when it is taller than the view).
void ScrollIntoView(ScrollRect& scroll, const Rect& rect) {
  const Rect view = WorldRect(scroll.sceneObject());
  // A negative delta.y moves the content up. With a view from 100 to 500 and a control from 480 to
  // 540, delta.y is 500 - 540 = -40, which brings the control's bottom edge to the view's.
  Vec2 delta{0, 0};
  if (rect.y < view.y || rect.h > view.h)
    delta.y = view.y - rect.y;
  else if (rect.y + rect.h > view.y + view.h)
    delta.y = view.y + view.h - (rect.y + rect.h);
  if (rect.x < view.x || rect.w > view.w)
    delta.x = view.x - rect.x;
  else if (rect.x + rect.w > view.x + view.w)
    delta.x = view.x + view.w - (rect.x + rect.w);
  ScrollBy(scroll, delta);
}

// The default button that Space and Enter press with no focus.
SceneObject* DefaultControl(const std::vector<Candidate>& controls) {
  // The list comes in drawing order, so when several buttons carry the flag the one drawn first
  // wins.
  for (const Candidate& c : controls)
    if (Button* b = EnabledIn<Button>(c.object); b && b->keyboard_default) return c.object;
  return nullptr;
}

constexpr float kWheelStep = 100;  // canvas units, as a wheel notch

}  // namespace

namespace {

struct NamedKey {
  std::string_view name;
  NavKey key;
};

constexpr NamedKey kKeyNames[] = {
    {"Tab", NavKey::Tab},       {"Space", NavKey::Space},       {"Enter", NavKey::Enter},
    {"Up", NavKey::Up},         {"Down", NavKey::Down},         {"Left", NavKey::Left},
    {"Right", NavKey::Right},   {"PageUp", NavKey::PageUp},     {"PageDown", NavKey::PageDown},
    {"Home", NavKey::Home},     {"End", NavKey::End},           {"Backspace", NavKey::Backspace},
};

}  // namespace

std::optional<NavKey> NavKeyFromName(std::string_view name) {
  for (const NamedKey& n : kKeyNames)
    if (n.name == name) return n.key;
  return std::nullopt;
}

std::string_view NavKeyName(NavKey key) {
  for (const NamedKey& n : kKeyNames)
    if (n.key == key) return n.name;
  // Each enumerator has a row in kKeyNames, so this is reached just for a value cast from outside
  // the enum. A new key needs a row there too.
  return "Tab";
}

// Both references are kept, so the root and the router must outlive this object.
KeyboardFocus::KeyboardFocus(SceneObject& root, PointerRouter& pointer) : root_(root), pointer_(pointer) {}

std::vector<SceneObject*> KeyboardFocus::Controls() const {
  std::vector<Candidate> found;
  CollectLayer(root_, &found);
  SortReadingOrder(found);
  std::vector<SceneObject*> out;
  out.reserve(found.size());
  for (const Candidate& c : found) out.push_back(c.object);
  return out;
}

SceneObject* KeyboardFocus::Layer() const { return CollectLayer(root_, nullptr); }

SceneObject* KeyboardFocus::focused() const {
  SceneObject* f = focus_.Get();
  // Checked again on each call because the object may have been destroyed, hidden or disabled
  // since it took the focus. Whether a newer layer now covers it is left to Validate.
  return f && f->activeInHierarchy() && IsControl(*f) ? f : nullptr;
}

std::optional<Rect> KeyboardFocus::RingRect() const {
  SceneObject* f = focused();
  if (!f) return std::nullopt;
  return WorldRect(*f);
}

void KeyboardFocus::SetFocus(SceneObject* control) {
  // has_focus_ is compared as well as the pointer because focus_ reads as null once its object is
  // destroyed. Dropping such a focus must still get past this line, to release the typing field
  // and trace "focus none". With no keyboard focus, SetFocus(nullptr) stops here and leaves a
  // field focused by the pointer alone.
  if (control ? has_focus_ && control == focus_.Get() : !has_focus_) return;
  has_focus_ = control != nullptr;
  focus_.Reset(control);
  // Typed text follows the focus: into a field that takes it, nowhere else.
  if (InputField* field = EnabledIn<InputField>(control))
    pointer_.FocusField(field);
  else if (pointer_.focused())
    pointer_.Unfocus();
  Log::Trace("focus " + (control ? control->Path() : std::string("none")));
}

void KeyboardFocus::Validate() {
  if (!has_focus_) return;
  SceneObject* f = focused();
  if (!f) {
    SetFocus(nullptr);
    return;
  }
  // focused() cannot tell that a panel has opened over the control. The control is still enabled
  // then, but it is missing from the topmost layer's list.
  const std::vector<SceneObject*> controls = Controls();
  if (std::find(controls.begin(), controls.end(), f) == controls.end()) SetFocus(nullptr);
}

void KeyboardFocus::PointerUsed() { SetFocus(nullptr); }

bool KeyboardFocus::KeyDown(NavKey key, bool shift) {
  Validate();
  SceneObject* current = focused();
  // The field that takes the typing, focused by the keys or the pointer.
  InputField* field = pointer_.focused();
  switch (key) {
    case NavKey::Tab: {
      if (held_key_) return true;  // the press under way keeps the focus
      // Lets Tab continue from a field that was focused by the pointer, instead of starting over
      // at the first control.
      if (!current && field) current = &field->sceneObject();
      const std::vector<SceneObject*> controls = Controls();
      if (controls.empty()) return false;
      const auto at = std::find(controls.begin(), controls.end(), current);
      const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(controls.size());
      // Adding n - 1 steps back without a negative remainder. With four controls, Shift+Tab on
      // index 0 gives (0 + 3) % 4 = 3, and Tab on index 3 gives (3 + 1) % 4 = 0.
      std::ptrdiff_t next = 0;
      if (at == controls.end())
        next = shift ? n - 1 : 0;
      else
        next = ((at - controls.begin()) + (shift ? n - 1 : 1)) % n;
      SceneObject* target = controls[static_cast<std::size_t>(next)];
      SetFocus(target);
      if (ScrollRect* scroll = ScrollOwner(target)) ScrollIntoView(*scroll, WorldRect(*target));
      return true;
    }
    case NavKey::Space:
    case NavKey::Enter:
      if (field) {
        if (key == NavKey::Space) return false;  // typed text brings the space
        if (field->multiline()) return pointer_.TypeText("\n");
        // Called explicitly because a field focused by the pointer may have no keyboard focus, in
        // which case SetFocus(nullptr) returns early without unfocusing it.
        pointer_.Unfocus();
        SetFocus(nullptr);
        return true;
      }
      // A second Space or Enter during a key press counts as used; while just the pointer is
      // pressing, the key is reported as unused.
      if (held_key_ || pointer_.IsPressing()) return held_key_.has_value();
      if (!current) {
        std::vector<Candidate> controls;
        CollectLayer(root_, &controls);
        current = DefaultControl(controls);
      }
      return current && Press(current, key);
    case NavKey::Backspace:
      return field && pointer_.Backspace();
    default:
      return Arrow(key);
  }
}

// Returns false for a control with neither an enabled button nor an enabled trigger, such as a
// plain slider. The held state is stored before PointerDown runs, so a handler that asks
// IsHolding() sees the press.
bool KeyboardFocus::Press(SceneObject* control, NavKey key) {
  Button* button = EnabledIn<Button>(control);
  EventTrigger* trigger = EnabledIn<EventTrigger>(control);
  if (!button && !trigger) return false;
  held_key_ = key;
  held_button_.Reset(button);
  held_trigger_.Reset(trigger);
  if (button) button->SetPressed(button->interactable());
  if (trigger) trigger->PointerDown();
  return true;
}

void KeyboardFocus::KeyUp(NavKey key) {
  // Ignores the release of a key that did not start the press, such as Enter going up while Space
  // is held.
  if (!held_key_ || *held_key_ != key) return;
  // Cleared before the handlers run, so they see no press under way. The release goes to the held
  // references, not to the focus, which may have moved or gone since the key went down.
  held_key_.reset();
  if (Button* b = held_button_.Get()) b->SetPressed(false);
  if (EventTrigger* t = held_trigger_.Get()) t->PointerUp();
  // The release handler may have destroyed or hidden the button.
  if (Button* b = held_button_.Get()) b->Click();
  held_button_.Reset();
  held_trigger_.Reset();
}

void KeyboardFocus::Cancel() {
  if (!held_key_) return;
  held_key_.reset();
  if (Button* b = held_button_.Get()) b->SetPressed(false);
  // The trigger still gets its PointerUp, so the PointerDown from Press does not stay unmatched.
  if (EventTrigger* t = held_trigger_.Get()) t->PointerUp();
  held_button_.Reset();
  held_trigger_.Reset();
}

bool KeyboardFocus::TypeText(std::string_view utf8) { return pointer_.TypeText(utf8); }

bool KeyboardFocus::Arrow(NavKey key) {
  SceneObject* current = focused();
  if (Slider* slider = EnabledIn<Slider>(current)) {
    // The step keeps its sign, so a reversed range works: with min 100 and max 0 it is -10, and
    // Right moves the value towards max. Home likewise picks hi, which is 100, the min_value end.
    const float step = (slider->max_value() - slider->min_value()) / 10;
    const float lo = std::min(slider->min_value(), slider->max_value());
    const float hi = std::max(slider->min_value(), slider->max_value());
    switch (key) {
      case NavKey::Left:
      case NavKey::Down:
        slider->SetValue(slider->value() - step);
        return true;
      case NavKey::Right:
      case NavKey::Up:
        slider->SetValue(slider->value() + step);
        return true;
      case NavKey::Home:
        slider->SetValue(slider->min_value() < slider->max_value() ? lo : hi);
        return true;
      case NavKey::End:
        slider->SetValue(slider->min_value() < slider->max_value() ? hi : lo);
        return true;
      default:
        // PageUp and PageDown on a focused slider end here and do not scroll a view around it.
        return false;
    }
  }
  ScrollRect* scroll = ScrollOwner(current);
  // A focused control outside any scroll view does not fall back to the layer's view; the key is
  // then unused.
  if (!scroll && !current) {
    // Without a focus, the layer's first scroll view in drawing order.
    const Rect canvas{0, 0, kCanvasWidth, kCanvasHeight};
    SceneObject* layer = Layer();
    WalkCanvas(layer ? *layer : root_, false, [&](const UiNode& node) {
      // Once a view is found, the rest of the walk does nothing but skip children, so a later view
      // cannot replace it.
      if (scroll) return WalkStep::SkipChildren;
      ScrollRect* s = EnabledIn<ScrollRect>(node.object);
      if (s && s->content() && NonEmpty(Intersect(Intersect(node.placement.Bounds(), node.clip), canvas))) scroll = s;
      return WalkStep::Continue;
    });
  }
  if (!scroll) return false;
  const Rect view = WorldRect(scroll->sceneObject());
  const bool vertical = scroll->vertical();
  switch (key) {
    case NavKey::Up:
      // An arrow across an axis the view does not scroll is reported as unused.
      if (!vertical) return false;
      ScrollBy(*scroll, {0, kWheelStep});
      return true;
    case NavKey::Down:
      if (!vertical) return false;
      ScrollBy(*scroll, {0, -kWheelStep});
      return true;
    case NavKey::Left:
      if (!scroll->horizontal()) return false;
      ScrollBy(*scroll, {kWheelStep, 0});
      return true;
    case NavKey::Right:
      if (!scroll->horizontal()) return false;
      ScrollBy(*scroll, {-kWheelStep, 0});
      return true;
    case NavKey::PageUp:
      // Moves by one view height, or by one view width when the view does not scroll vertically. A
      // positive delta reveals what lies above or to the left.
      ScrollBy(*scroll, vertical ? Vec2{0, view.h} : Vec2{view.w, 0});
      return true;
    case NavKey::PageDown:
      ScrollBy(*scroll, vertical ? Vec2{0, -view.h} : Vec2{-view.w, 0});
      return true;
    case NavKey::Home:
      // Vertical position 1 is the top but horizontal position 0 is the left edge, so the two axes
      // take opposite numbers here and under End. A view that scrolls both ways moves vertically.
      if (vertical)
        scroll->SetVerticalNormalizedPosition(1);
      else
        scroll->SetHorizontalNormalizedPosition(0);
      return true;
    case NavKey::End:
      if (vertical)
        scroll->SetVerticalNormalizedPosition(0);
      else
        scroll->SetHorizontalNormalizedPosition(1);
      return true;
    default:
      return false;
  }
}

}  // namespace engine
